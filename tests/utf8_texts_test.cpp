// Whole runs with -u: UTF-8 texts give the lists and marks that their Kamenický
// twins give, and every byte that is no letter passes through unchanged.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "run_zorven.h"

namespace {

// The Czech letters beyond ASCII as UTF-8 and as Kamenický bytes.
const std::map<std::string, char> kKamenicky = {
    {"á", '\xA0'}, {"č", '\x87'}, {"ď", '\x83'}, {"é", '\x82'}, {"ě", '\x88'}, {"í", '\xA1'},
    {"ň", '\xA4'}, {"ó", '\xA2'}, {"ř", '\xA9'}, {"š", '\xA8'}, {"ť", '\x9F'}, {"ú", '\xA3'},
    {"ů", '\x96'}, {"ý", '\x98'}, {"ž", '\x91'}, {"Á", '\x8F'}, {"Č", '\x80'}, {"Ď", '\x85'},
    {"É", '\x90'}, {"Ě", '\x89'}, {"Í", '\x8B'}, {"Ň", '\xA5'}, {"Ó", '\x95'}, {"Ř", '\x9E'},
    {"Š", '\x9B'}, {"Ť", '\x86'}, {"Ú", '\x97'}, {"Ů", '\xA6'}, {"Ž", '\x92'},
};

// A UTF-8 text of ASCII and Czech letters in Kamenický bytes.
std::string to_kamenicky(const std::string& utf8) {
  std::string converted;
  for (std::size_t i = 0; i < utf8.size();) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      converted += utf8[i++];
      continue;
    }
    auto letter = kKamenicky.find(utf8.substr(i, 2));
    EXPECT_NE(letter, kKamenicky.end()) << "not a Czech letter at " << i;
    if (letter == kKamenicky.end()) return converted;
    converted += letter->second;
    i += 2;
  }
  return converted;
}

const std::string kChapter =
    "\\chapter{Čeští tiskaři}\n"
    "% Poznámka: ověřit letopočty.\n"
    "První tiskárna v Čechách vznikla v~Plzni. Chata, čas a ČAS; Šťastný\n"
    "Řehoř tiskl \\emph{Žaltář} a~Bibli. Úvod k~Bibli psal Řehoř.\n"
    "Ďáblův ostrov, ňadra, ťukot, úl, dům, ýpsilon, čeština, Chrudim, CHRUDIM.\n";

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
  EXPECT_EQ(to_kamenicky(utf8_list.files["kniha.LW"]), kamenicky_list.files["kniha.LW"]);
  EXPECT_NE(utf8_list.files["kniha.LW"].find("\r\nŘehoř   \r\n"), std::string::npos)
      << "keys are written in UTF-8";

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

TEST(Utf8Texts, BytesThatAreNoLettersPassThrough) {
  struct Case {
    const char* name;
    std::string text;
    std::string marked;
  } cases[] = {
      {"byte-order mark", "\xEF\xBB\xBFslovo x\n", "\xEF\xBB\xBFslovo\\index{slovo} x\n"},
      {"invalid byte inside a word", "slo\xA8vo\n", "slo\xA8vo\n"},
      {"truncated sequence ends a word", "slovo\xC3", "slovo\\index{slovo}\xC3"},
      {"overlong form", "slovo\xC0\xAF" "slovo\n", "slovo\\index{slovo}\xC0\xAF" "slovo\\index{slovo}\n"},
      {"lone continuation bytes", "\x80\x81slovo\xBF\n", "\x80\x81slovo\\index{slovo}\xBF\n"},
      {"letter after an invalid lead byte", "\xC3čas\n", "\xC3čas\\index{čas}\n"},
      {"em dash and umlaut", "čas—Müller\n", "čas\\index{čas}—Müller\n"},
      {"Kamenický bytes are no letters", "\x87" "as\n", "\x87" "as\n"},
  };
  const std::string list = "slovo\nčas\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult run = run_zorven({"-u", "m", "book", "t.tex"}, {{"t.tex", c.text}, {"book.LW", list}});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.files["t.new"], dos(c.marked));
  }
}

TEST(Utf8Texts, EnglishRulesTakeOnlyAsciiLetters) {
  RunResult run = run_zorven({"-e", "-u", "b", "book", "t.tex"}, {{"t.tex", "čas Müller\n"}});
  EXPECT_EQ(run.files["book.LW"], dos("% List of words for ZORVEN\nM   \nas   \nller   \n% End of the list\n"));
}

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
  RunResult again = run_zorven({"-u", "a", "book", "t.tex"}, {{"book.LW", written}, {"t.tex", "capek\n"}});
  EXPECT_EQ(again.files["book.LW"], written) << "read back with -u, the same list";

  RunResult marked = run_zorven({"-u", "m", "book", "t.tex"}, {{"book.LW", list}, {"t.tex", "capek žluť\n"}});
  EXPECT_EQ(marked.files["t.new"], dos("capek\\index{Čapek} žluť\\index{žluť}\n"));
}

}  // namespace
