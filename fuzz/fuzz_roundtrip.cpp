// Fuzz target of a whole build-then-mark round, as the commands `b` and `m` run it.
//
// The payload is written as x.TEX in the scratch directory. A fresh list takes
// every word of it (makelist) and writes itself as x.LW (writeto); a second fresh
// list reads x.LW (readfrom) and marks x.TEX, writing x.new (mark). Checks:
//   - x.LW is the header, one "word   " line per distinct word in strictly
//     ascending order, and the trailer, with CR LF line ends; its words (in UTF-8
//     under UTF-8 texts) are the first spelling of every distinct word of the
//     text (distinct by the model of equality in fuzz_support.h), and the second
//     list holds as many entries;
//   - x.new is the text under the text-mode rules with "\index{KEY}" directly
//     behind every word, KEY being the first spelling of that word in the text,
//     since every word is listed and no entry has an index form.
// The expected x.new is rebuilt from the input: the model scanner of
// fuzz_support.h gives every word with the offset just past it (the fuzz_scanner
// target holds that model to the tool's own scanner), and the mark is inserted
// there. Comparing x.new with this text as a whole, rather than stripping
// "\index{...}" from it, also fails when a mark is missing, misplaced or extra, and
// cannot be fooled by a text that contains such marks itself. Removing exactly
// the inserted marks from the expected text gives the input under the text-mode
// rules, so the equality also shows that marking leaves every other byte alone.
//
// The mode byte chooses the rules and UTF-8 texts (words are then written in
// UTF-8 in the list and the marks); long files are left to the other targets,
// since a whole round over a long file costs too many runs.
//
// The tool writes progress messages to the standard error stream; the target
// points `stderr` at a scratch file, emptied for every input, so that they do not
// flood the fuzzer's log. libFuzzer and the sanitizers keep writing to the
// original descriptor 2, and failed checks are reported there too. Should the tool
// end the run from within an input (it calls exit() on every failure, which no
// input may cause), the messages of that input are copied to the report before
// libFuzzer reports the exit.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include <unistd.h>

#include "bsortarr.h"
#include "class.h"
#include "fuzz_support.h"
#include "low.h"
#include "objects.h"

namespace {

// The scratch names without extension; the commands add .TEX and .LW themselves,
// and mark derives x.new.
const std::string& stem() {
  static const std::string path = fuzz::scratch_path("x");
  return path;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The tool's messages of the current input.
std::FILE* tool_messages = nullptr;
bool running_input = false;

// At an exit from within an input: the tool's messages, which tell why.
void show_tool_messages() {
  if (!running_input || !tool_messages) return;
  std::fprintf(fuzz::report_stream(), "\nthe tool ended the run; its messages for this input:\n");
  std::rewind(tool_messages);
  char block[512];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, tool_messages)) > 0;)
    std::fwrite(block, 1, got, fuzz::report_stream());
  std::fflush(fuzz::report_stream());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::report_stream();  // keeps the original stream for the reports
  tool_messages = std::fopen((stem() + ".msg").c_str(), "w+");
  if (!tool_messages) {
    std::fprintf(fuzz::report_stream(), "cannot open the scratch file for the tool's messages\n");
    std::abort();
  }
  std::setvbuf(tool_messages, nullptr, _IONBF, 0);
  stderr = tool_messages;
  output_extension = &make<CString>("new");
  index_command = &make<CString>("index");
  if (stem().size() + 16 >= 80) {
    std::fprintf(fuzz::report_stream(), "scratch directory name too long: %s\n", stem().c_str());
    std::abort();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Mode mode;
  std::string payload;
  if (!fuzz::split_input(data, size, mode, payload)) return 0;
  fuzz::apply_rules(mode.czech, mode.utf8);
  const std::string& bytes = payload;
  fuzz::write_file(stem() + ".TEX", bytes);

  // Registered here rather than at initialization, so that it runs before
  // libFuzzer's own exit handler.
  static const bool registered = std::atexit(show_tool_messages) == 0;
  (void)registered;
  std::rewind(tool_messages);
  FUZZ_CHECK(::ftruncate(::fileno(tool_messages), 0) == 0);
  running_input = true;

  {
    ListOfWords built(5000, 0, 1000);
    CString tex_name(stem().c_str());
    built.makelist(tex_name);
    FUZZ_CHECK(tex_name.str() == stem() + ".TEX");
    CString lw_name(stem().c_str());
    built.writeto(lw_name);
  }
  std::size_t read_back;
  {
    ListOfWords marking(5000, 0, 1000);
    CString lw_name(stem().c_str());
    marking.readfrom(lw_name);
    CString tex_name(stem().c_str());
    marking.mark(tex_name);
    read_back = marking.count();
  }
  running_input = false;

  const std::string text = fuzz::as_read(bytes);
  const std::vector<fuzz::ModelWord> words = fuzz::model_words(text, mode.utf8);
  std::unordered_map<std::string, std::string> first_spelling;  // by the deciding spelling
  std::vector<std::string> distinct;
  for (const fuzz::ModelWord& word : words)
    if (first_spelling.emplace(fuzz::canonical(word.text), word.text).second)
      distinct.push_back(word.text);
  FUZZ_CHECK(read_back == distinct.size());

  // The LW file.
  const std::string list_bytes = fuzz::read_file(stem() + ".LW");
  const std::vector<std::string> lines = lines_of(fuzz::as_read(list_bytes));
  FUZZ_CHECK(fuzz::as_written(fuzz::as_read(list_bytes)) == list_bytes);
  FUZZ_CHECK(lines.size() == distinct.size() + 2);
  FUZZ_CHECK(lines.front() == "% List of words for ZORVEN");
  FUZZ_CHECK(lines.back() == "% End of the list");
  std::string previous;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    FUZZ_CHECK(line.size() > 3 && line.compare(line.size() - 3, 3, "   ") == 0);
    const std::string written = line.substr(0, line.size() - 3);
    std::string word;  // in the internal form
    for (std::size_t at = 0; at < written.size();) {
      const fuzz::Character c = fuzz::character_at(written, at, mode.utf8);
      word += static_cast<char>(c.internal);
      at += c.length;
    }
    auto found = first_spelling.find(fuzz::canonical(word));
    FUZZ_CHECK(found != first_spelling.end());
    FUZZ_CHECK_SAME(written, fuzz::written_word(found->second, mode.utf8),
                    "a listed word is not the first spelling of its word");
    if (i > 1) FUZZ_CHECK(compare(previous.c_str(), word.c_str()) < 0);
    previous = word;
  }

  // The marked file.
  std::string expected;
  expected.reserve(text.size() + words.size() * 12);
  std::size_t copied = 0;
  for (const fuzz::ModelWord& word : words) {
    expected.append(text, copied, word.end - copied);
    const std::string& key = first_spelling[fuzz::canonical(word.text)];
    expected += "\\index{" + fuzz::written_word(key, mode.utf8) + "}";
    copied = word.end;
  }
  expected.append(text, copied, std::string::npos);
  FUZZ_CHECK_SAME(fuzz::read_file(stem() + ".new"), fuzz::as_written(expected),
                  "the marked file differs from the text with a mark behind every word");
  return 0;
}
