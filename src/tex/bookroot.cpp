#include "tex/bookroot.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Candidates for a root are read whole; larger files and crowded directories are
// passed over, so that a search never reads a whole tree of documents.
constexpr std::uintmax_t kLargestRead = 8u << 20;
constexpr std::size_t kMostCandidates = 400;
constexpr int kDeepestSearch = 3;

std::string read_whole(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error || size > kLargestRead) return {};
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The text without its comments: each unescaped '%' up to its line's end.
std::string without_comments(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  bool in_comment = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') in_comment = false;
    if (in_comment) continue;
    if (c == '\\' && i + 1 < text.size()) {
      kept += c;
      kept += text[++i];
      continue;
    }
    if (c == '%') {
      in_comment = true;
      continue;
    }
    kept += c;
  }
  return kept;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// The value of a `% !TEX KEY = VALUE` line among the comment lines that open the
// text (blank lines between them too); "" when none names `key`.
std::string magic_comment(std::string_view text, std::string_view key) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = trimmed(text.substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    if (line.front() != '%') break;
    line = trimmed(line.substr(1));
    if (line.empty() || line.front() != '!') continue;
    line = trimmed(line.substr(1));
    if (line.size() < 3 || !equal_ignoring_case(line.substr(0, 3), "tex")) continue;
    line = trimmed(line.substr(3));
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    if (equal_ignoring_case(trimmed(line.substr(0, equals)), key))
      return std::string(trimmed(line.substr(equals + 1)));
  }
  return {};
}

// True when `text` holds the control word `name` (with its backslash), not as the
// start of a longer one.
bool holds_command(std::string_view text, std::string_view name) {
  for (std::size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
    const std::size_t after = at + name.size();
    if (after == text.size() || !is_letter(text[after])) return true;
  }
  return false;
}

bool ends_with_command(std::string_view text, std::string_view name) {
  text = trimmed(text);
  return text.size() >= name.size() && text.substr(text.size() - name.size()) == name;
}

bool holds_document_class(std::string_view code) {
  return holds_command(code, "\\documentclass") || holds_command(code, "\\documentstyle");
}

bool is_own_root(std::string_view code) {
  return holds_document_class(code) || ends_with_command(code, "\\bye") ||
         ends_with_command(code, "\\end");
}

// The names that `code` gives \input, \include and \subfile: in braces, or up to
// the next blank or brace.
std::vector<std::string> input_names(std::string_view code) {
  std::vector<std::string> names;
  for (std::string_view command : {"\\input", "\\include", "\\subfile"}) {
    for (std::size_t at = code.find(command); at != std::string_view::npos;
         at = code.find(command, at + 1)) {
      std::size_t i = at + command.size();
      if (i < code.size() && is_letter(code[i])) continue;
      while (i < code.size() && is_blank(code[i])) ++i;
      const bool braced = i < code.size() && code[i] == '{';
      if (braced) ++i;
      const std::size_t begin = i;
      while (i < code.size() && code[i] != '}' && code[i] != '{' && (braced || !is_blank(code[i])) &&
             code[i] != '\\')
        ++i;
      std::string_view name = trimmed(code.substr(begin, i - begin));
      if (!name.empty()) names.emplace_back(name);
    }
  }
  return names;
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::equivalent(a, b, error) && !error;
}

// True when the file whose code is `code`, in `directory`, inputs `target`.
bool inputs(std::string_view code, const fs::path& directory, const fs::path& target) {
  for (const std::string& name : input_names(code)) {
    const fs::path named = directory / name;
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
    if (path.extension() != ".tex" || !entries->is_regular_file(error) || same_file(path, file))
      continue;
    found.push_back(directory.empty() ? path.filename() : directory / path.filename());
    if (found.size() == kMostCandidates) break;
  }
  std::sort(found.begin(), found.end());
  return found;
}

fs::path parent_of(const fs::path& file) { return file.parent_path(); }

std::string root_of(const fs::path& file, int depth) {
  const std::string text = read_whole(file);
  const std::string named = magic_comment(text, "root");
  if (!named.empty()) {
    const fs::path root = (parent_of(file) / named).lexically_normal();
    std::error_code error;
    if (fs::is_regular_file(root, error)) return root.string();
  }
  if (is_own_root(without_comments(text))) return file.string();
  if (depth == kDeepestSearch) return {};
  const fs::path directory = parent_of(file);
  std::vector<fs::path> candidates = tex_files_of(directory, file);
  const fs::path above = directory.empty() ? fs::path("..") : directory / "..";
  for (fs::path& candidate : tex_files_of(above, file)) candidates.push_back(candidate.lexically_normal());
  for (const fs::path& candidate : candidates) {
    const std::string code = without_comments(read_whole(candidate));
    if (!inputs(code, parent_of(candidate), file)) continue;
    std::string root = root_of(candidate, depth + 1);
    if (!root.empty()) return root;
  }
  return {};
}

// True when the code loads the format csplain with \input.
bool loads_csplain(std::string_view code) {
  for (const std::string& name : input_names(code))
    if (name == "csplain" || name == "csplain.tex") return true;
  return false;
}

}  // namespace

std::string find_book_root(const std::string& file) { return root_of(fs::path(file), 0); }

std::string engine_for_root(const std::string& root) {
  const std::string text = read_whole(root);
  std::string program = magic_comment(text, "program");
  if (program.empty()) program = magic_comment(text, "TS-program");
  if (!program.empty()) return program;
  const std::string code = without_comments(text);
  if (holds_document_class(code)) return "pdflatex";
  if (loads_csplain(code)) return "pdfcsplain";
  return "pdftex";
}
