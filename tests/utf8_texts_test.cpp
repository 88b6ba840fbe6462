// Whole runs with -u: UTF-8 texts give the lists and marks that their Kamenický
// twins give, and every byte that is no letter passes through unchanged.
#include <gtest/gtest.h>

#include <string>

#include "run_zorven.h"
#include "tool_texts.h"

namespace {

// Holds the same words in different cases (čas and ČAS, Chrudim and CHRUDIM), words behind ties,
// in a comment and in command arguments.
const std::string kChapter =
    "\\chapter{Čeští tiskaři}\n"
    "% Poznámka: ověřit letopočty.\n"
    "První tiskárna v Čechách vznikla v~Plzni. Chata, čas a ČAS; Šťastný\n"
    "Řehoř tiskl \\emph{Žaltář} a~Bibli. Úvod k~Bibli psal Řehoř.\n"
    "Ďáblův ostrov, ňadra, ťukot, úl, dům, ýpsilon, čeština, Chrudim, CHRUDIM.\n";

// A line is a key, three spaces and an optional index form. Only Bibli has a form here, so its
// mark shows Bible; Chrudim has none and is marked with the key itself.
const std::string kList =
    "% List of words for ZORVEN\n"
    "čas   \n"
    "Bibli   Bible\n"
    "Řehoř   \n"
    "tiskárna   \n"
    "Chrudim   \n";

TEST(Utf8Texts, ListAndMarksMatchTheKamenickyTwin) {
  RunResult kamenicky_list = run_zorven({"b", "kniha", "kap.tex"}, {{"kap.tex", to_kamenicky(kChapter)}});
  RunResult utf8_list = run_zorven({"-utf8", "b", "kniha", "kap.tex"}, {{"kap.tex", kChapter}});
  ASSERT_EQ(kamenicky_list.status, 0);
  ASSERT_EQ(utf8_list.status, 0);
  // Comparing the whole files covers the order of the keys as well as their bytes.
  EXPECT_EQ(to_kamenicky(utf8_list.files["kniha.LW"]), kamenicky_list.files["kniha.LW"]);
  // Also proves that the two equal lists are not both empty. The line ends on both sides pin down
  // a whole line, with no index form.
  EXPECT_NE(utf8_list.files["kniha.LW"].find("\r\nŘehoř   \r\n"), std::string::npos)
      << "keys are written in UTF-8";

  // The list is converted along with the text, since without -u both are read as Kamenický.
  RunResult kamenicky_marks = run_zorven(
      {"m", "kniha", "kap.tex"}, {{"kap.tex", to_kamenicky(kChapter)}, {"kniha.LW", to_kamenicky(kList)}});
  RunResult utf8_marks = run_zorven({"/U", "m", "kniha", "kap.tex"}, {{"kap.tex", kChapter}, {"kniha.LW", kList}});
  ASSERT_EQ(utf8_marks.status, 0) << utf8_marks.err;
  EXPECT_EQ(to_kamenicky(utf8_marks.files["kap.new"]), kamenicky_marks.files["kap.new"]);
  const std::string& marked = utf8_marks.files["kap.new"];
  EXPECT_NE(marked.find("Bibli\\index{Bible}"), std::string::npos);
  EXPECT_EQ(marked.find("ČAS\\index"), std::string::npos)
      << "case is a primary difference: ČAS is another word";
  EXPECT_NE(marked.find("CHRUDIM"), std::string::npos);
  EXPECT_NE(marked.find("Chrudim\\index{Chrudim}"), std::string::npos);
}

// `-u m book t.tex` of the list "slovo čas" over `text`: t.new holds `marked`.
ProgramCase passing(const char* name, const std::string& text, const std::string& marked) {
  // The list has no index forms, so marks repeat the key. Line feeds in `marked` become CR LF; a
  // text without a last line feed gets none.
  return {name, {"-u", "m", "book", "t.tex"}, {{"t.tex", text}, {"book.LW", "slovo\nčas\n"}}, {}, {}, 0, {}, "",
          {{"t.new", dos(marked)}}};
}

// A byte that is no letter ends a word. "slo\xA8vo" is therefore read as "slo" and "vo", neither
// of them listed, and gets no mark, while "slovo\xC3" is marked before the stray byte. After a
// lone C3 decoding resumes at the next byte, so the "čas" behind it is still found.
TEST(Utf8Texts, BytesThatAreNoLettersPassThrough) {
  expect_program_cases({
      passing("byte-order mark", "\xEF\xBB\xBFslovo x\n", "\xEF\xBB\xBFslovo\\index{slovo} x\n"),
      passing("invalid byte inside a word", "slo\xA8vo\n", "slo\xA8vo\n"),
      passing("truncated sequence ends a word", "slovo\xC3", "slovo\\index{slovo}\xC3"),
      passing("overlong form", "slovo\xC0\xAF" "slovo\n", "slovo\\index{slovo}\xC0\xAF" "slovo\\index{slovo}\n"),
      passing("lone continuation bytes", "\x80\x81slovo\xBF\n", "\x80\x81slovo\\index{slovo}\xBF\n"),
      passing("letter after an invalid lead byte", "\xC3čas\n", "\xC3čas\\index{čas}\n"),
      passing("em dash and umlaut", "čas—Müller\n", "čas\\index{čas}—Müller\n"),
      passing("Kamenický bytes are no letters", "\x87" "as\n", "\x87" "as\n"),
  });
}

// Here č and ü split words just as a space does: "čas" leaves "as", and "Müller" leaves "M" and
// "ller".
TEST(Utf8Texts, EnglishRulesTakeOnlyAsciiLetters) {
  RunResult run = run_zorven({"-e", "-u", "b", "book", "t.tex"}, {{"t.tex", "čas Müller\n"}});
  EXPECT_EQ(run.files["book.LW"], dos("% List of words for ZORVEN\nM   \nas   \nller   \n% End of the list\n"));
}

// Index forms may hold characters that are no letters, such as ü or the dash. These all decode to
// 0xFF, which could not be turned back, so the forms must keep their own bytes.
TEST(Utf8Texts, IndexFormsKeepTheirBytes) {
  const std::string list =
      "% List of words for ZORVEN\n"
      "capek   Čapek\n"
      "muller   Müller\n"
      "pomlcka   —\n"
      "žluť   \n";
  RunResult added = run_zorven({"-u", "a", "book", "t.tex"}, {{"book.LW", list}, {"t.tex", "žluť\n"}});
  ASSERT_EQ(added.status, 0) << added.err;
  const std::string written = dos("% List of words for ZORVEN\n"
                                  "capek   Čapek\n"
                                  "muller   Müller\n"
                                  "pomlcka   —\n"
                                  "žluť   \n"
                                  "% End of the list\n");
  EXPECT_EQ(added.files["book.LW"], written);
  // The text's only word is listed already, so nothing but reading and writing could change the
  // list.
  RunResult again = run_zorven({"-u", "a", "book", "t.tex"}, {{"book.LW", written}, {"t.tex", "capek\n"}});
  EXPECT_EQ(again.files["book.LW"], written) << "read back with -u, the same list";

  RunResult marked = run_zorven({"-u", "m", "book", "t.tex"}, {{"book.LW", list}, {"t.tex", "capek žluť\n"}});
  EXPECT_EQ(marked.files["t.new"], dos("capek\\index{Čapek} žluť\\index{žluť}\n"));
}

}  // namespace
