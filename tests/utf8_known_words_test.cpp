// Whole runs with -u where words are known by their UTF-8 bytes: a word met again is
// listed and marked as the first time, and a run holding a pair that is no Czech
// letter (ä, ×) or a lone continuation gives the words around it even when they are
// known, listed or not.
#include <gtest/gtest.h>

#include <string>

#include "run_zorven.h"
#include "tool_texts.h"

namespace {

// `-u b book t.tex` over `text`: the list holds `entries` (its lines, in UTF-8).
ProgramCase listing(const char* name, const std::string& text, const std::string& entries) {
  return {name, {"-u", "b", "book", "t.tex"}, {{"t.tex", text}}, {}, {}, 0, {}, "",
          {{"book.LW", written_list(entries)}}};
}

// `-u m book t.tex` of the list `keys` over `text`: t.new holds `marked`.
ProgramCase marking(const char* name, const std::string& keys, const std::string& text,
                    const std::string& marked) {
  return {name, {"-u", "m", "book", "t.tex"}, {{"t.tex", text}, {"book.LW", keys}}, {}, {}, 0, {}, "",
          {{"t.new", dos(marked)}}};
}

TEST(Utf8KnownWords, WordsMetAgainAmongRunsThatAreNoWords) {
  const std::string long_key(300, 'z');
  const std::string long_utf8_key = "\xC5\xBE" + long_key;  // ž and 300 z
  expect_program_cases({
      listing("a pair that is no letter splits a run into known words",
              "se K\xC3\xA4se se K\xC3\xA4se\n", "se   \nK   \n"),
      listing("a lone continuation and a lead without one",
              "\xC4\x8D" "as \xC4\x8D" "as\xA1\xC4\x8D" "as \xC4\x8D" "as\xC5\n",
              "\xC4\x8D" "as   \n"),
      marking("a listed word inside a run that is none", "se\n", "se K\xC3\xA4se K\xC3\xA4se\n",
              "se\\index{se} K\xC3\xA4se\\index{se} K\xC3\xA4se\\index{se}\n"),
      marking("an unlisted word met again, then inside a run that is none",
              "\xC4\x8D" "as\n", "\xC5\xA1" "as \xC5\xA1" "as \xC5\xA1" "as\xC3\x97\xC4\x8D" "as\n",
              "\xC5\xA1" "as \xC5\xA1" "as \xC5\xA1" "as\xC3\x97\xC4\x8D" "as\\index{\xC4\x8D" "as}\n"),
      marking("listed and unlisted words met again", "\xC4\x8D" "as\n",
              "\xC4\x8D" "as \xC5\xA1" "as \xC4\x8D" "as \xC5\xA1" "as\n\xC4\x8D" "as\n",
              "\xC4\x8D" "as\\index{\xC4\x8D" "as} \xC5\xA1" "as \xC4\x8D" "as\\index{\xC4\x8D" "as} "
              "\xC5\xA1" "as\n\xC4\x8D" "as\\index{\xC4\x8D" "as}\n"),
      marking("a key too long to be marked in one piece", long_utf8_key + "\n",
              long_utf8_key + " " + long_utf8_key + "\n",
              long_utf8_key + "\\index{" + long_utf8_key + "} " + long_utf8_key + "\\index{" +
                  long_utf8_key + "}\n"),
  });
}

}  // namespace
