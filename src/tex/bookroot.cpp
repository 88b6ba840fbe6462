#include "tex/bookroot.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Files are read line by line, each line up to a length that any command of
// interest fits in (the rest of a longer line is passed over), so that a search
// holds little memory whatever the files; crowded directories are passed over.
constexpr std::size_t kLongestLine = 4096;
constexpr std::size_t kMostCandidates = 400;
constexpr std::size_t kMostInputs = 10000;
constexpr int kDeepestSearch = 3;

// The last byte in [begin, end) that is `byte`, or null.
const char* last_of(char byte, const char* begin, const char* end) {
  while (end > begin)
    if (*--end == byte) return end;
  return nullptr;
}

// Reads the file `path` line by line until a callback returns false. `line` is
// called with each line that holds a '%', or begins in one block and ends in the
// next, cut to kLongestLine bytes; the whole lines between them, which hold no '%'
// (no comment), go to `lines_of_code` in runs, line feeds included, so that a long
// text costs a search for a byte rather than a call per line. A line that lies whole
// in the block read is handed on where it lies.
template <class Line, class LinesOfCode>
void each_line(const fs::path& path, Line line, LinesOfCode lines_of_code) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  std::vector<char> block(64 * 1024);
  std::string text;  // a line begun in an earlier block
  while (in.read(block.data(), static_cast<std::streamsize>(block.size())), in.gcount() > 0) {
    const char* at = block.data();
    const char* const end = at + in.gcount();
    const char* percent = nullptr;  // the next '%' from `at`, or `end`
    while (at < end) {
      if (text.empty()) {  // the lines up to the line of the next '%'
        if (percent < at) {
          const void* found = std::memchr(at, '%', static_cast<std::size_t>(end - at));
          percent = found ? static_cast<const char*>(found) : end;
        }
        const char* const feed = last_of('\n', at, percent);
        if (feed) {
          if (!lines_of_code(std::string_view(at, static_cast<std::size_t>(feed + 1 - at)))) return;
          at = feed + 1;
          if (at == end) break;
        }
      }
      const void* feed = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
      const char* const stop = feed ? static_cast<const char*>(feed) : end;
      const std::size_t length = static_cast<std::size_t>(stop - at);
      if (feed && text.empty()) {
        if (!line(std::string_view(at, std::min(kLongestLine, length)))) return;
      } else {
        const std::size_t room = kLongestLine - std::min(kLongestLine, text.size());
        text.append(at, std::min(room, length));
        if (!feed) break;
        if (!line(std::string_view(text))) return;
        text.clear();
      }
      at = stop + 1;
    }
  }
  if (!text.empty()) line(std::string_view(text));
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// A line without its comment: from an unescaped '%' on (one behind an odd number of
// backslashes is escaped).
std::string_view without_comment(std::string_view line) {
  for (std::size_t at = line.find('%'); at != std::string_view::npos; at = line.find('%', at + 1)) {
    std::size_t backslashes = 0;
    while (backslashes < at && line[at - 1 - backslashes] == '\\') ++backslashes;
    if (backslashes % 2 == 0) return line.substr(0, at);
  }
  return line;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The value of a comment line `% !TEX KEY = VALUE` for `key` (any case), or "".
std::string magic_value(std::string_view line, std::string_view key) {
  line = trimmed(line);
  if (line.empty() || line.front() != '%') return {};
  line = trimmed(line.substr(1));
  if (line.empty() || line.front() != '!') return {};
  line = trimmed(line.substr(1));
  if (line.size() < 3 || !equal_ignoring_case(line.substr(0, 3), "tex")) return {};
  line = trimmed(line.substr(3));
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos || !equal_ignoring_case(trimmed(line.substr(0, equals)), key))
    return {};
  return std::string(trimmed(line.substr(equals + 1)));
}

bool ends_with_command(std::string_view code, std::string_view name) {
  return code.size() >= name.size() && code.substr(code.size() - name.size()) == name;
}

// The name that a command of a line of code gives \input, \include and \subfile,
// from `i` behind the command's name: in braces, or up to the next blank, brace
// or backslash.
std::string_view input_name(std::string_view code, std::size_t i) {
  while (i < code.size() && is_blank(code[i])) ++i;
  const bool braced = i < code.size() && code[i] == '{';
  if (braced) ++i;
  const std::size_t begin = i;
  while (i < code.size() && code[i] != '}' && code[i] != '{' && code[i] != '\\' &&
         (braced || !is_blank(code[i])))
    ++i;
  return trimmed(code.substr(begin, i - begin));
}

// What the search needs of one file.
struct Facts {
  std::string root;           // the value of its `% !TEX root` line
  std::string program;        // of its `% !TEX program` (or TS-program) line
  bool document_class = false;
  bool ends_as_root = false;  // its code ends with \bye or \end
  std::vector<std::string> inputs;
  bool whole = true;  // read to its end; else up to its \documentclass, and `inputs`
                      // are not all of them
};

// Notes the control words of `code` (lines without comments) that make a root or
// input a file.
void take_control_words(std::string_view code, Facts& facts) {
  for (std::size_t at = code.find('\\'); at != std::string_view::npos; at = code.find('\\', at + 1)) {
    std::size_t end = at + 1;
    while (end < code.size() && is_letter(code[end])) ++end;
    const std::string_view name = code.substr(at + 1, end - at - 1);
    if (name == "documentclass" || name == "documentstyle") facts.document_class = true;
    if (name == "input" || name == "include" || name == "subfile") {
      const std::string_view input = input_name(code.substr(0, code.find('\n', end)), end);
      if (!input.empty() && facts.inputs.size() < kMostInputs) facts.inputs.emplace_back(input);
    }
    if (end > at + 1) at = end - 1;
  }
}

bool ends_as_root(std::string_view code) {
  return ends_with_command(code, "\\bye") || ends_with_command(code, "\\end");
}

// The magic lines are read among the comment (and blank) lines that open the file.
// A file with \documentclass is a root, and whether it is, or which engine it asks
// for, needs nothing after it: read `whole`, the file's inputs are read too.
Facts read_facts(const fs::path& path, bool whole) {
  Facts facts;
  facts.whole = whole;
  bool opening = true;
  bool last_ends_as_root = false;  // the last line of code ends with \bye or \end
  auto enough = [&] {
    if (!facts.document_class || whole) return false;
    facts.whole = false;
    return true;
  };
  auto take_line = [&](std::string_view line) {
    if (opening && !trimmed(line).empty()) {
      opening = trimmed(line).front() == '%';
      if (facts.root.empty()) facts.root = magic_value(line, "root");
      if (facts.program.empty()) facts.program = magic_value(line, "program");
      if (facts.program.empty()) facts.program = magic_value(line, "TS-program");
    }
    const std::string_view code = trimmed(without_comment(line));
    if (code.empty()) return true;
    last_ends_as_root = ends_as_root(code);
    take_control_words(code, facts);
    return !enough();
  };
  // Whole lines without comments, read at once once the opening lines are passed:
  // only their last line of code can end the file's code.
  auto take_lines_of_code = [&](std::string_view lines) {
    if (opening) {
      for (std::size_t at = 0; at < lines.size();) {
        const std::size_t feed = lines.find('\n', at);
        if (!take_line(lines.substr(at, std::min(feed - at, kLongestLine)))) return false;
        at = feed + 1;
      }
      return true;
    }
    const std::string_view code = trimmed(lines);
    if (code.empty()) return true;
    last_ends_as_root = ends_as_root(code);
    take_control_words(code, facts);
    return !enough();
  };
  each_line(path, take_line, take_lines_of_code);
  facts.ends_as_root = last_ends_as_root;
  return facts;
}

// The facts of each file are read once in a run: the chapters of a book share the
// candidates for their root.
// With `inputs` false the facts may stop at the file's \documentclass.
const Facts& facts_of(const fs::path& path, bool inputs = true) {
  static std::map<std::string, Facts> known;
  std::error_code error;
  const std::string key = fs::absolute(path, error).lexically_normal().string();
  auto found = known.find(key);
  if (found == known.end()) found = known.emplace(key, read_facts(path, inputs)).first;
  else if (inputs && !found->second.whole) found->second = read_facts(path, true);
  return found->second;
}

// True when the bytes of the file `path` hold `word`: a file that never names the
// target cannot input it, and is passed over without reading its lines.
bool mentions(const fs::path& path, const std::string& word) {
  if (word.empty()) return true;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::vector<char> block(64 * 1024 + word.size());
  std::size_t kept = 0;  // the last bytes of the block before, which a match may begin in
  while (in.read(block.data() + kept, static_cast<std::streamsize>(block.size() - kept)), in.gcount() > 0) {
    const std::size_t count = kept + static_cast<std::size_t>(in.gcount());
    if (memmem(block.data(), count, word.data(), word.size())) return true;
    kept = std::min(count, word.size() - 1);
    std::memmove(block.data(), block.data() + count - kept, kept);
  }
  return false;
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::equivalent(a, b, error) && !error;
}

// True when the file of `facts`, in `directory`, inputs `target`. Only a name that
// ends in the target's own name is looked up in the file system.
bool inputs(const Facts& facts, const fs::path& directory, const fs::path& target) {
  const std::string stem = target.stem().string();
  for (const std::string& name : facts.inputs) {
    const fs::path named = directory / name;
    const std::string last = named.filename().string();
    if (last != stem && last != stem + ".tex") continue;
    if (same_file(named, target)) return true;
    fs::path with_extension = named;
    with_extension += ".tex";
    if (same_file(with_extension, target)) return true;
  }
  return false;
}

// The .tex files of `directory`, in the order of their names, but `file`.
std::vector<fs::path> tex_files_of(const fs::path& directory, const fs::path& file) {
  std::vector<fs::path> found;
  std::error_code error;
  fs::directory_iterator entries(directory.empty() ? fs::path(".") : directory, error);
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const fs::path& path = entries->path();
    std::error_code kind_error;
    if (path.extension() != ".tex" || !entries->is_regular_file(kind_error) || same_file(path, file))
      continue;
    found.push_back(directory.empty() ? path.filename() : directory / path.filename());
    if (found.size() == kMostCandidates) break;
  }
  std::sort(found.begin(), found.end());
  return found;
}

// The root of `file`, searching no file of `searched` again (files that input each
// other would otherwise be searched over and over).
std::string root_of(const fs::path& file, int depth, std::set<std::string>& searched) {
  const Facts& facts = facts_of(file, false);
  if (!facts.root.empty()) {
    const fs::path root = (file.parent_path() / facts.root).lexically_normal();
    std::error_code error;
    if (fs::is_regular_file(root, error)) return root.string();
  }
  if (facts.document_class || facts.ends_as_root) return file.string();
  if (depth == kDeepestSearch) return {};
  const fs::path directory = file.parent_path();
  std::vector<fs::path> candidates = tex_files_of(directory, file);
  const fs::path above = directory.empty() ? fs::path("..") : directory / "..";
  for (fs::path& candidate : tex_files_of(above, file))
    candidates.push_back(candidate.lexically_normal());
  const std::string stem = file.stem().string();
  for (const fs::path& candidate : candidates) {
    if (!mentions(candidate, stem) || !inputs(facts_of(candidate), candidate.parent_path(), file)) continue;
    if (!searched.insert(candidate.lexically_normal().string()).second) continue;
    std::string root = root_of(candidate, depth + 1, searched);
    if (!root.empty()) return root;
  }
  return {};
}

}  // namespace

std::string find_book_root(const std::string& file) {
  std::set<std::string> searched;
  return root_of(fs::path(file), 0, searched);
}

// The engines that a book's own magic line may name.
bool is_tex_engine(const std::string& name) {
  static const std::set<std::string> engines = {
      "pdflatex", "xelatex", "lualatex", "latex", "pdftex", "xetex", "luatex", "tex", "etex",
      "pdfcsplain", "csplain", "pdfcslatex", "cslatex", "platex", "uplatex", "lualatex-dev",
      "pdflatex-dev", "xelatex-dev", "optex", "luahbtex"};
  return engines.count(name) != 0;
}

std::string engine_for_root(const std::string& root) {
  const Facts& facts = facts_of(root, false);
  if (is_tex_engine(facts.program)) return facts.program;
  if (facts.document_class) return "pdflatex";
  for (const std::string& name : facts.inputs)
    if (name == "csplain" || name == "csplain.tex") return "pdfcsplain";
  // A root of options may leave \documentclass to a file it inputs.
  const fs::path directory = fs::path(root).parent_path();
  for (const std::string& name : facts.inputs) {
    fs::path input = directory / name;
    if (input.extension() != ".tex") input += ".tex";
    std::error_code error;
    if (fs::is_regular_file(input, error) && facts_of(input, false).document_class) return "pdflatex";
  }
  return "pdftex";
}
