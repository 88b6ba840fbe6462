// Fuzz target of the TeX scanner (TString) with an output attached.
//
// The payload is written to a scratch file and scanned word by word, every byte
// read being copied to a second scratch file, as the marking command does. Checks:
//   - every word returned is a non-empty run of letters by the active letter test;
//   - once the input is exhausted, a further call still finds no word;
//   - the copy equals the input under the text-mode rules (carriage returns
//     dropped, nothing from the first byte 26 on, each line feed written as CR LF):
//     the scanner neither loses, repeats nor alters a byte, whatever the TeX;
//   - the words are exactly those of the model of the scanning rules in
//     fuzz_support.h (comments, control words and symbols are no words), in 8-bit
//     texts and, by mode bit 1, in UTF-8 texts (words in the internal form).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "class.h"
#include "fuzz_support.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Mode mode;
  std::string payload;
  if (!fuzz::split_input(data, size, mode, payload)) return 0;
  fuzz::apply_rules(mode.czech, mode.utf8);
  const std::string bytes = mode.stretch ? fuzz::stretched(payload) : payload;

  fuzz::write_file(input_path(), bytes);
  FUZZ_CHECK(input.open(input_path().c_str()));
  FUZZ_CHECK(output.open(output_path().c_str()));

  std::vector<std::string> words;
  {
    TString scanner("");
    scanner.in = &input;
    scanner.out = &output;
    while (scanner.getword()) {
      const std::string word = scanner.str();
      FUZZ_CHECK(!word.empty());
      FUZZ_CHECK(fuzz::all_letters(word));
      words.push_back(word);
    }
    FUZZ_CHECK(scanner.getword() == 0);
    FUZZ_CHECK(!input.bad());
  }
  FUZZ_CHECK(output.close());
  input.close();

  const std::string text = fuzz::as_read(bytes);
  FUZZ_CHECK_SAME(fuzz::read_file(output_path()), fuzz::as_written(text),
                  "the scanner's copy differs from the input under the text-mode rules");

  const std::vector<fuzz::ModelWord> expected = fuzz::model_words(text, mode.utf8);
  for (std::size_t i = 0; i < words.size() && i < expected.size(); ++i)
    FUZZ_CHECK_SAME(words[i], expected[i].text, "a word differs from the model's word");
  FUZZ_CHECK(words.size() == expected.size());
  return 0;
}
