// Fuzz target of the TeX scanners with an output attached.
//
// The payload is written to a scratch file and scanned word by word, every byte
// read being copied to a second scratch file, as the marking command does. Checks:
//   - every word returned is a non-empty run of letters by the active letter test;
//   - once the input is exhausted, a further call still finds no word;
//   - the copy equals the input under the text-mode rules (carriage returns
//     dropped, nothing from the first byte 26 on, each line feed written as CR LF):
//     the scanner neither loses, repeats nor alters a byte, whatever the TeX;
//   - the default scanner (TString) finds exactly the words of the model of the
//     scanning rules in fuzz_support.h (comments, control words and symbols are no
//     words), in 8-bit texts and, by mode bit 1, in UTF-8 texts;
//   - the TeX-aware scanner (mode bit 7), with the rules that the text's own
//     definitions give, places a mark for every word it finds, as
//     a byte that the input does not hold: the marked copy without those bytes is
//     the copy of the input, whatever the TeX, balanced or not; and it finds the
//     same words and writes the same marked copy through each_word(), with
//     place_mark() called from its taker as marking does, as through getword();
//   - a reader that wants only some words (each_word() with a choice, as marking
//     reads), by either scanner, gets exactly those of the words found.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "class.h"
#include "fuzz_support.h"
#include "tex/texdefs.h"
#include "tex/texscan.h"
#include "textstream.h"

namespace {

const std::string& input_path() {
  static const std::string path = fuzz::scratch_path("scan.tex");
  return path;
}

const std::string& output_path() {
  static const std::string path = fuzz::scratch_path("scan.out");
  return path;
}

// The streams are large objects; one pair serves every input.
InFile input;
OutFile output;

// The mark of the TeX-aware scanner: one byte that the input does not hold.
char mark_byte = 0;
void write_mark_byte(OutFile& out, const Entry&) { out.put(mark_byte); }

// A byte that `text` does not hold, other than a line feed; false when it holds all.
bool unused_byte(const std::string& text, char& unused) {
  bool seen[256] = {};
  for (char c : text) seen[static_cast<unsigned char>(c)] = true;
  for (int b = 255; b > 0; --b) {
    if (!seen[b] && b != '\n' && b != '\r') {
      unused = static_cast<char>(b);
      return true;
    }
  }
  return false;
}

std::string without(const std::string& text, char removed) {
  std::string kept;
  for (char c : text)
    if (c != removed) kept += c;
  return kept;
}

template <class Scanner>
std::vector<std::string> scan_words(Scanner& scanner, const Entry* mark) {
  std::vector<std::string> words;
  while (scanner.getword()) {
    const std::string word = scanner.str();
    FUZZ_CHECK(!word.empty());
    FUZZ_CHECK(fuzz::all_letters(word));
    words.push_back(word);
    if constexpr (std::is_same_v<Scanner, TexScanner>) scanner.place_mark(*mark);
  }
  FUZZ_CHECK(scanner.getword() == 0);
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Mode mode;
  std::string payload;
  if (!fuzz::split_input(data, size, mode, payload)) return 0;
  fuzz::apply_rules(mode.czech, mode.utf8);
  const std::string bytes = mode.stretch ? fuzz::stretched(payload) : payload;
  const std::string text = fuzz::as_read(bytes);
  const bool marked = mode.latex && unused_byte(text, mark_byte);

  fuzz::write_file(input_path(), bytes);
  FUZZ_CHECK(input.open(input_path().c_str()));
  FUZZ_CHECK(output.open(output_path().c_str()));

  std::vector<std::string> words;
  std::string marked_by_getword;  // the TeX-aware scanner's copy, read by getword()
  if (mode.latex) {
    // The rules that the text's own definitions give, as a run reads them first.
    TexRules rules;
    TexDefinitions definitions;
    definitions.read_file(input_path());
    definitions.add_rules(rules);
    TexScanOptions options;
    const TexDefinitions::Preamble preamble = definitions.preamble_of(input_path().c_str());
    options.all_preamble = preamble == TexDefinitions::Preamble::kWhole;
    options.starts_in_preamble = preamble == TexDefinitions::Preamble::kUpToDocument;
    Entry mark;
    // Read word by word with getword() first: each_word() below, as marking calls
    // it (place_mark() from within the taker), gives the same words and marks.
    std::vector<std::string> by_getword;
    {
      TexScanner scanner(input, &output, rules, marked ? write_mark_byte : nullptr, options);
      by_getword = scan_words(scanner, &mark);
    }
    FUZZ_CHECK(!input.bad());
    FUZZ_CHECK(output.close());
    input.close();
    marked_by_getword = fuzz::read_file(output_path());
    FUZZ_CHECK(input.open(input_path().c_str()));
    FUZZ_CHECK(output.open(output_path().c_str()));
    {
      TexScanner scanner(input, &output, rules, marked ? write_mark_byte : nullptr, options);
      scanner.each_word([&](const char* word, std::size_t length) {
        FUZZ_CHECK(length > 0 && std::string(word).size() == length);
        words.emplace_back(word, length);
        scanner.place_mark(mark);
      });
    }
    FUZZ_CHECK(words == by_getword);
    // A reader that wants only some words gets those, in order; the others may be
    // passed over unread.
    input.close();
    FUZZ_CHECK(input.open(input_path().c_str()));
    {
      auto some = [](const char*, std::size_t length) { return length % 3 != 0; };
      std::vector<std::string> expected;
      for (const std::string& word : by_getword)
        if (some(word.data(), word.size())) expected.push_back(word);
      std::vector<std::string> wanted;
      TexScanner scanner(input, nullptr, rules, nullptr, options);
      scanner.each_word([&](const char* word, std::size_t length) { wanted.emplace_back(word, length); },
                        some);
      FUZZ_CHECK(wanted == expected);
    }
  } else {
    {
      TString scanner("");
      scanner.in = &input;
      scanner.out = &output;
      words = scan_words(scanner, nullptr);
    }
    // A reader that wants only some words gets those, in order.
    InFile again;
    FUZZ_CHECK(again.open(input_path().c_str()));
    auto some = [](const char*, std::size_t length) { return length % 3 != 0; };
    std::vector<std::string> expected;
    for (const std::string& word : words)
      if (some(word.data(), word.size())) expected.push_back(word);
    std::vector<std::string> wanted;
    TString scanner("");
    scanner.in = &again;
    scanner.each_word([&](const char* word, std::size_t length) { wanted.emplace_back(word, length); },
                      some);
    FUZZ_CHECK(wanted == expected);
  }
  FUZZ_CHECK(!input.bad());
  FUZZ_CHECK(output.close());
  input.close();

  std::string copy = fuzz::read_file(output_path());
  if (mode.latex)
    FUZZ_CHECK_SAME(copy, marked_by_getword,
                    "each_word() marks the text otherwise than getword()");
  if (marked) copy = without(copy, mark_byte);
  FUZZ_CHECK_SAME(copy, fuzz::as_written(text),
                  "the scanner's copy differs from the input under the text-mode rules");
  if (mode.latex) return 0;

  const std::vector<fuzz::ModelWord> expected = fuzz::model_words(text, mode.utf8);
  for (std::size_t i = 0; i < words.size() && i < expected.size(); ++i)
    FUZZ_CHECK_SAME(words[i], expected[i].text, "a word differs from the model's word");
  FUZZ_CHECK(words.size() == expected.size());
  return 0;
}
