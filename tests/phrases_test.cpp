// Phrases under -l: phrase keys in the list, where `m` finds and marks them, how `a`
// keeps and sorts them, and the phrases that -p suggests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_zorven.h"
#include "tool_texts.h"

namespace {

const std::string kList =
    "binary~search   search!binary\n"
    "search~tree\n"
    "binary~search~tree\n"
    "tree\n";

// `-e -l m book t.tex` of kList over `text`: t.new holds `marked`.
ProgramCase phrase_marked(const char* name, const std::string& text, const std::string& marked) {
  return {name, {"-e", "-l", "m", "book", "t.tex"}, {{"t.tex", text}, {"book.LW", kList}}, {}, {}, 0, {}, "",
          {{"t.new", dos(marked)}}};
}

TEST(PhraseMark, FindsPhrasesInTypesetTextOnly) {
  const std::string b = "\\index{search!binary}";
  expect_program_cases({
      phrase_marked("blanks and a tab", "a binary  \tsearch.", "a binary  \tsearch." + b),
      phrase_marked("one line end", "binary\nsearch", "binary\nsearch" + b),
      phrase_marked("a comment to the line end", "binary% why\n  search", "binary% why\n  search" + b),
      phrase_marked("a tie", "binary~search", "binary~search" + b),
      phrase_marked("a control space", "binary\\ search", "binary\\ search" + b),
      phrase_marked("a blank line", "binary\n\nsearch", "binary\n\nsearch"),
      phrase_marked("a brace", "{binary} search binary {search}", "{binary} search binary {search}"),
      phrase_marked("a control word", "binary \\relax search", "binary \\relax search"),
      phrase_marked("punctuation", "binary, search", "binary, search"),
      phrase_marked("whole words only", "binarys search binary searching", "binarys search binary searching"),
      phrase_marked("math and keys", "$binary search$ \\ref{binary search}", "$binary search$ \\ref{binary search}"),
      phrase_marked("letter case counts", "Binary search", "Binary search"),
      phrase_marked("behind a title's closing brace", "\\section{A binary search} x",
       "\\section{A binary search}" + b + " x"),
      phrase_marked("overlapping phrases, the word's own mark first, shorter phrases first",
       "binary search tree",
       "binary search" + b + " tree\\index{tree}\\index{search~tree}\\index{binary~search~tree}"),
      phrase_marked("the author's own index entry follows: the phrase is marked all the same",
       "binary search\\index{bs} x", "binary search" + b + "\\index{bs} x"),
      phrase_marked("the author's own index entry follows a listed word that ends phrases",
       "binary search tree\\index{tree!binary} x",
       "binary search" + b + " tree\\index{search~tree}\\index{binary~search~tree}"
       "\\index{tree!binary} x"),
  });
}

// Many phrases, some of them beginning with the same word: each is found by its
// first word among all the others.
TEST(PhraseMark, ManyPhrasesAndSharedFirstWords) {
  // Names alike but for two letters in the middle; among 300 some share a slot.
  auto name = [](int i) { return std::string{'x', 'q', char('a' + i / 26), char('a' + i % 26), 'y', 'z'}; };
  std::string list = "xqahyz~alpha\nxqahyz~beta~gamma\n";
  std::string text = "xqahyz alpha, xqahyz beta gamma, xqloyz next.";
  std::string marked =
      "xqahyz alpha,\\index{xqahyz~alpha} xqahyz beta gamma,\\index{xqahyz~beta~gamma} xqloyz next.";
  for (int i = 0; i < 300; ++i) {
    list += name(i) + "~next\n";
    text += " " + name(i) + " next.";
    marked += " " + name(i) + " next.\\index{" + name(i) + "~next}";
  }
  expect_program_cases({{"300 phrases",
                         {"-e", "-l", "m", "book", "t.tex"},
                         {{"t.tex", text}, {"book.LW", list}},
                         {},
                         {},
                         0,
                         {},
                         "",
                         {{"t.new", dos(marked)}}}});
}

TEST(PhraseMark, WithoutTexAwareScanningATieEndsTheKey) {
  RunResult run = run_zorven({"-e", "m", "book", "t.tex"},
                             {{"t.tex", "binary search"}, {"book.LW", kList}});
  EXPECT_EQ(run.status, 0) << run.err;
  // The keys are binary, search (of search~tree), binary again and tree.
  EXPECT_EQ(run.files["t.new"], dos("binary\\index{search!binary} search\\index{search}"));
}

TEST(PhraseMark, CzechPhrasesWithTheDigraphAndAccents) {
  // chyba kódu, in Kamenický and in UTF-8; CH and Ch are one letter.
  const std::string kamenicky_text = "CHyba k\xA2" "du. Chyba  k\xA2" "du! chyba k\xA2" "du";
  RunResult run = run_zorven({"-l", "m", "book", "t.tex"},
                             {{"t.tex", kamenicky_text}, {"book.LW", "Chyba~k\xA2" "du\n"}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.files["t.new"], dos("CHyba k\xA2" "du.\\index{Chyba~k\xA2" "du} Chyba  k\xA2"
                                    "du!\\index{Chyba~k\xA2" "du} chyba k\xA2" "du"));
  const std::string utf8_text = "CHyba k\xC3\xB3" "du, chyba k\xC3\xB3" "du";
  run = run_zorven({"-u", "-l", "m", "book", "t.tex"},
                   {{"t.tex", utf8_text}, {"book.LW", "Chyba~k\xC3\xB3" "du\n"}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.files["t.new"],
            dos("CHyba k\xC3\xB3" "du,\\index{Chyba~k\xC3\xB3" "du} chyba k\xC3\xB3" "du"));
}

TEST(PhraseList, AddKeepsAndSortsPhraseLines) {
  const std::string list = written_list("binary~search   search!binary\nzebra   \n");
  RunResult run = run_zorven({"-e", "-l", "a", "book", "t.tex"},
                             {{"t.tex", "binaryx binary search"}, {"book.LW", list}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.files["book.LW"],
            written_list("binary   \nbinary~search   search!binary\nbinaryx   \nsearch   \n"
                         "zebra   \n"));
  // b lists words only.
  run = run_zorven({"-e", "-l", "b", "book", "t.tex"},
                   {{"t.tex", "binary search binary search binary search"}});
  EXPECT_EQ(run.files["book.LW"], written_list("binary   \nsearch   \n"));
  // Equal phrase keys are duplicates, under Czech rules CH and Ch too.
  run = run_zorven({"-l", "a", "book", "t.tex"},
                   {{"t.tex", "x"}, {"book.LW", "a~CHyba\na~Chyba   y\n"}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Ignoring duplicated entries in LW file.\n"), std::string::npos);
  EXPECT_EQ(run.files["book.LW"], written_list("a~CHyba   \nx   \n"));
}

TEST(PhraseList, SuggestsPairsAndTriplesMetThreeTimes) {
  // "white cat" twice in the first file and once across the two files: not thrice.
  const Files files = {
      {"t1.tex", "red binary search. red binary search, red binary\nsearch. Red binary search.\n"
                 "the binary; the binary; the binary.\nsearch tree, search tree.\n"
                 "white cat. white cat. white\n"},
      {"t2.tex", "cat is here.\n\nthe binary\n\nsearch\n"},
  };
  RunResult run = run_zorven({"-e", "-l", "-p", "b", "book", "t1.tex", "t2.tex"}, files);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.files["book.LW"],
            written_list("Red   \nbinary   \nbinary~search   \ncat   \nhere   \nis   \nred   \n"
                         "red~binary   \nred~binary~search   \nsearch   \nthe   \ntree   \n"
                         "white   \n"));
  // -p implies -l, and a keeps the words and phrases it finds.
  run = run_zorven({"-e", "-p", "a", "book", "t1.tex"},
                   {{"t1.tex", files.at("t1.tex")}, {"book.LW", "red~binary   rb\n"}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.files["book.LW"],
            written_list("Red   \nbinary   \nbinary~search   \ncat   \nred   \nred~binary   rb\n"
                         "red~binary~search   \nsearch   \nthe   \ntree   \nwhite   \n"));
}

// A Czech function word begins and ends no suggested phrase, written small or with a
// capital initial of any letter of the alphabet, while it may stand inside a triple.
TEST(PhraseList, CzechFunctionWordsEndNoSuggestion) {
  struct Case {
    const char* name;
    std::string text;    // in Kamenický
    std::string listed;  // the entries of the list built with -l -p
  } cases[] = {
      {"a small function word inside a triple", "strom a les. strom a les. strom a les. \x91" "e les",
       "a   \nles   \nstrom   \nstrom~a~les   \n\x91" "e   \n"},
      {"C caron: Či begins none", "\x80i strom. \x80i strom. \x80i strom.", "strom   \n\x80i   \n"},
      {"C caron: Či ends none, also of a triple", "velk\x98 les \x80i. velk\x98 les \x80i. velk\x98 les \x80i.",
       "les   \nvelk\x98   \nvelk\x98~les   \n\x80i   \n"},
      {"Z caron: Že begins none", "\x92" "e les. \x92" "e les. \x92" "e les.", "les   \n\x92" "e   \n"},
      {"a capital P: Před begins none", "P\xA9" "ed domem. P\xA9" "ed domem. P\xA9" "ed domem.",
       "domem   \nP\xA9" "ed   \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult run = run_zorven({"-l", "-p", "b", "book", "t.tex"}, {{"t.tex", c.text}});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.files["book.LW"], written_list(c.listed));
  }
}

// The example of the README.
TEST(PhraseMark, TheReadmeExample) {
  RunResult run = run_zorven(
      {"-e", "-l", "m", "words", "chapter.tex"},
      {{"chapter.tex", "binary search tree\n"},
       {"words.LW", "binary~search   search!binary\nsearch~tree\ntree\n"}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.files["chapter.new"],
            dos("binary search\\index{search!binary} tree\\index{tree}\\index{search~tree}\n"));
}

}  // namespace
