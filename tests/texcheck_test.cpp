// m -v: the marked book is built with real TeX (pdflatex, pdftex) in a private tree,
// and exactly the marks that TeX cannot take are taken back. In each case the
// marks kept are given in full, the report names the others, nothing but the
// marked files and the report is written beside the book, no tree is left in
// TMPDIR, and the marked book builds to the text of the unmarked one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "run_zorven.h"

namespace fs = std::filesystem;

namespace {

bool have(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// Run after the tool: builds the source and the marked file apart and says whether
// their texts agree line for line, then shows (and removes) what is left in TMPDIR.
std::string compare_builds(const std::string& engine, const std::string& source,
                           const std::string& marked) {
  return "mkdir cmp && cp " + source + " cmp/plain.tex && cp " + marked + " cmp/marked.tex && cd cmp && "
         "for job in plain marked; do " + engine + " -interaction=batchmode $job.tex >/dev/null 2>&1; "
         "pdftotext -layout $job.pdf $job.txt; done; "
         "cmp -s plain.txt marked.txt && test -s plain.txt && echo same text; cd .. && rm -rf cmp; "
         "ls -A tmp; rmdir tmp";
}

// Only the directory TMPDIR points to is made before the run.
RunOptions in_private_tmp(std::vector<std::string> environment = {}) {
  RunOptions options;
  options.prepare = "mkdir tmp";
  environment.push_back("TMPDIR=tmp");
  options.environment = environment;
  return options;
}

const std::string kDocumentClass = "\\documentclass{article}\n";
const std::string kMacros =
    "\\usepackage{makeidx}\n\\makeindex\n\\makeatletter\n"
    "\\def\\sym#1{\\ensuremath{\\csname #1\\endcsname}}\n"
    "\\def\\code{\\begingroup\\@sanitize\\docode}\n\\def\\docode#1{\\texttt{#1}\\endgroup}\n"
    "\\makeatother\n\\begin{document}\n";

// The rules file misdescribes the book's macros on purpose: under it -l alone marks
// inside them (an option may follow their text, so the marks stay within its
// braces), and only TeX can tell.
const char kMisleadingRules[] = "\\sym: text [name]\n\\code: text [name]\n\\iffalse:\n";

TEST(TexCheck, TakesBackExactlyTheMarksTeXCannotTake) {
  if (!have("pdflatex") || !have("pdftex") || !have("pdftotext")) GTEST_SKIP() << "no TeX";
  const std::string latex_book = kDocumentClass + kMacros +
                                 "A tree grows.\n\nSome \\sym{alpha} text.\n\n\\code{tree}\n\n"
                                 "The tree ends.\n\\end{document}\n";
  const std::string plain_book =
      "\\def\\index#1{\\immediate\\write-1{index: #1}}\n"
      "A tree grows here.\n\n\\iffalse A tree hidden. \\fi\nThe tree ends.\n\\bye\n";
  const std::string latex_marked = kDocumentClass + kMacros +
                                   "A tree\\index{tree} grows.\n\nSome \\sym{alpha} text.\n\n"
                                   "\\code{tree}\n\nThe tree\\index{tree} ends.\n\\end{document}\n";
  const std::string plain_marked =
      "\\def\\index#1{\\immediate\\write-1{index: #1}}\n"
      "A tree\\index{tree} grows here.\n\n\\iffalse A tree hidden. \\fi\nThe tree\\index{tree} ends.\n\\bye\n";
  // A marking command that ends in \ignorespaces gets its marks in groups, which go
  // back with them.
  const std::string grouped_book =
      "\\documentclass{article}\n\\let\\oldindex\\index\n"
      "\\renewcommand\\index[1]{\\oldindex{#1}\\ignorespaces}\n" + kMacros +
      "A tree grows. \\code{tree}\n\\end{document}\n";
  const std::string grouped_marked =
      "\\documentclass{article}\n\\let\\oldindex\\index\n"
      "\\renewcommand\\index[1]{\\oldindex{#1}\\ignorespaces}\n" + kMacros +
      "A tree{\\index{tree}} grows. \\code{tree}\n\\end{document}\n";
  const std::string words = "tree\nalpha\n";
  std::vector<ProgramCase> cases = {
      {"a mark in \\csname stops TeX; one printed verbatim is not read",
       {"-e", "-v", "-rmy.rules", "m", "words", "book.tex"},
       {{"book.tex", latex_book}, {"words.LW", words}, {"my.rules", kMisleadingRules}},
       in_private_tmp(),
       std::nullopt,
       0,
       std::nullopt,
       "same text\n"},
      {"a mark in \\iffalse of plain TeX is never executed",
       {"-e", "-v", "-rmy.rules", "m", "words", "story.tex"},
       {{"story.tex", plain_book}, {"words.LW", words}, {"my.rules", kMisleadingRules}},
       in_private_tmp(),
       std::nullopt,
       0,
       std::nullopt,
       "same text\n"},
      {"grouped marks go back with their groups",
       {"-e", "-v", "-rmy.rules", "m", "words", "book.tex"},
       {{"book.tex", grouped_book}, {"words.LW", words}, {"my.rules", kMisleadingRules}},
       in_private_tmp(),
       std::nullopt,
       0,
       std::nullopt,
       "same text\n"},
  };
  cases[0].options.inspect = compare_builds("pdflatex", "book.tex", "book.new");
  cases[0].after = Files{{"book.tex", latex_book},
                         {"words.LW", words},
                         {"my.rules", kMisleadingRules},
                         {"book.new", dos(latex_marked)},
                         {"words.LW.check", dos("book.tex:12: alpha: Missing \\endcsname inserted.\n"
                                                "book.tex:14: tree: not read by TeX\n")}};
  cases[0].check = err_ends_with(
      "Checking with pdflatex: round 1, 1 mark taken back.\n"
      "Checking with pdflatex: round 2, 1 mark taken back.\n"
      "Checking with pdflatex: round 3, 0 marks taken back.\n"
      "Checked with TeX: 2 of 4 marks taken back; see words.LW.check.\nZORVEN finished.\n");
  cases[1].options.inspect = compare_builds("pdftex", "story.tex", "story.new");
  cases[1].expected = {{"story.new", dos(plain_marked)},
                       {"words.LW.check", dos("story.tex:4: tree: not read by TeX\n")}};
  cases[1].check = err_ends_with("Checked with TeX: 1 of 3 marks taken back; see words.LW.check.\n"
                                 "ZORVEN finished.\n");
  cases[2].options.inspect = compare_builds("pdflatex", "book.tex", "book.new");
  cases[2].expected = {{"book.new", dos(grouped_marked)},
                       {"words.LW.check", dos("book.tex:12: tree: not read by TeX\n")}};
  expect_program_cases(cases);
}

TEST(TexCheck, FailuresLeaveTheAuthorsFilesAsTheyWere) {
  if (!have("pdflatex")) GTEST_SKIP() << "no TeX";
  const std::string broken = "\\documentclass{article}\n\\begin{document}\nA tree \\undefinedmacro\n";
  const std::string looping = "\\documentclass{article}\n\\def\\spin{\\spin}\n\\begin{document}\n"
                              "A tree.\\spin\n\\end{document}\n";
  const std::string fine = "\\documentclass{article}\n\\begin{document}\nA tree.\n\\end{document}\n";
  const Files list = {{"words.LW", "tree\n"}};
  auto with = [&](const std::string& book) {
    Files files = list;
    files["book.tex"] = book;
    return files;
  };
  std::vector<ProgramCase> cases = {
      {"a book that does not build unmarked",
       {"-e", "-v", "m", "words", "book.tex"},
       with(broken),
       in_private_tmp(),
       std::nullopt,
       1,
       with(broken)},
      {"an engine that cannot be run",
       {"-e", "-vno-such-engine-anywhere", "m", "words", "book.tex"},
       with(fine),
       in_private_tmp(),
       "ZORVEN v1.0\nReading list of words from file words.LW\n"
       "!!! ERROR: Can't run the TeX engine no-such-engine-anywhere.\n",
       1,
       with(fine)},
      {"a book that loops past the time limit",
       {"-e", "-v", "m", "words", "book.tex"},
       with(looping),
       in_private_tmp({"ZORVEN_TEX_TIME_LIMIT=2"}),
       "ZORVEN v1.0\nReading list of words from file words.LW\n"
       "!!! ERROR: TeX stopped: pdflatex ran longer than the time limit of 2 seconds "
       "(ZORVEN_TEX_TIME_LIMIT).\n",
       1,
       with(looping)},
      {"a run interrupted while it marks, between the builds",
       {"-e", "-v", "m", "words", "book.tex"},
       with(fine),
       in_private_tmp(),
       std::nullopt,
       1,
       with(fine)},
  };
  cases[3].options.hooks = {"ZORVEN_RAISE_AFTER_WRITE=10", "ZORVEN_RAISE_SIGNAL=2"};  // SIGINT
  cases[3].check = err_ends_with("    and writing results into book.new\n"
                                 "!!! ERROR: Interrupted; no file was left half-written.\n");
  cases[0].check = err_ends_with(
      "!!! ERROR: The book book.tex does not build with pdflatex without marks; nothing was "
      "changed (a line % !TEX root = FILE names another main file, -vCMD another engine). TeX says: "
      "book.tex:3: Undefined control sequence.\n");
  for (ProgramCase& c : cases) c.options.inspect = "ls -A tmp; rmdir tmp";
  expect_program_cases(cases);
}

// The example book keeps every mark: -v writes exactly what -l m writes.
TEST(TexCheck, ExampleBookKeepsEveryMark) {
  if (!have("pdflatex")) GTEST_SKIP() << "no TeX";
  Files book = files_in(ZORVEN_LATEX_EXAMPLE);
  const std::vector<std::string> sources = {"book.tex", "intro.tex", "trees.tex", "appendix.tex"};
  auto command_line = [&](std::vector<std::string> words) {
    words.insert(words.end(), sources.begin(), sources.end());
    return words;
  };
  RunResult listed = run_zorven(command_line({"-e", "-l", "b", "words"}), book);
  book["words.LW"] = listed.files["words.LW"];
  RunResult plain = run_zorven(command_line({"-e", "-l", "m", "words"}), book);
  RunResult checked = run_zorven(command_line({"-e", "-v", "m", "words"}), book);
  ASSERT_EQ(checked.status, 0) << checked.err;
  EXPECT_NE(checked.err.find("Checked with TeX: 0 of "), std::string::npos) << checked.err;
  EXPECT_EQ(checked.files["words.LW.check"], "");
  checked.files.erase("words.LW.check");
  EXPECT_EQ(checked.files, plain.files);
}

}  // namespace
