// b -t and a -t: the list holds the candidate terms only.
#include <gtest/gtest.h>

#include <string>

#include "run_zorven.h"
#include "tool_texts.h"

namespace {

// `-e -t b book t.tex` over `text`: the list holds `entries`.
ProgramCase listed(const char* name, const std::string& text, const std::string& entries) {
  return {name, {"-e", "-t", "b", "book", "t.tex"}, {{"t.tex", text}}, {}, {}, 0, {}, "",
          {{"book.LW", written_list(entries)}}};
}

TEST(CandidateTerms, OnlyTermsWorthIndexing) {
  expect_program_cases({
      listed("emphasised words, not function words", "A \\emph{tree} of \\textbf{the} roots.",
       "tree   \n"),
      listed("an emphasised phrase met once, with its words", "Take a \\emph{binary tree} here.",
       "binary   \nbinary~tree   \ntree   \n"),
      listed("an emphasis of more than three words is no phrase",
       "See \\emph{big old binary trees} here.", "big   \nbinary   \nold   \ntrees   \n"),
      listed("words of titles", "\\section{Binary trees} They grow.", "Binary   \ntrees   \n"),
      listed("a proper name, not a capital at a sentence's start",
       "Trees grow. As Knuth says, trees grow! Roots? Roots grow.\n\nTrees grow.", "Knuth   \n"),
      listed("words of a definition", "\\begin{definition}A tree grows.\\end{definition}",
       "grows   \ntree   \n"),
      listed("the levels of the author's index entries that are words or short phrases",
       "A tree.\\index{tree!binary search|textbf}\\index{Knuth@\\textsc{Knuth}}\\index{\\texttt{x}}"
       "\\index{the}\\myindex{red  oak}",
       "Knuth   \nbinary~search   \nred~oak   \ntree   \n"),
  });
}

// The phrases of -p are candidates when all their words are.
TEST(CandidateTerms, FrequentPhrasesOfCandidateWords) {
  RunResult run = run_zorven(
      {"-e", "-t", "-p", "b", "book", "t.tex"},
      {{"t.tex", "A \\emph{tree} and a \\emph{root}. Red tree, red tree, red tree; "
                 "root tree, root tree, root tree.\n"}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.files["book.LW"], written_list("root   \nroot~tree   \ntree   \n"));
}

// With -k the words that -t leaves out are not seen: a later `a -k` without -t adds them.
TEST(CandidateTerms, WordsLeftOutAreNotSeen) {
  const Files files = {{"t.tex", "A \\emph{tree} grows.\n"}};
  RunResult built = run_zorven({"-e", "-k", "-t", "b", "book", "t.tex"}, files);
  EXPECT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.files["book.LW"], written_list("tree   \n"));
  Files again = built.files;
  RunResult added = run_zorven({"-e", "-k", "-l", "a", "book", "t.tex"}, again);
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(added.files["book.LW"], written_list("A   \ngrows   \ntree   \n"));
}

}  // namespace
