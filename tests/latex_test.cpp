// TeX-aware scanning from the command line: the switches -l and -rFILE, the rules
// file's errors, and the index forms that marking under -l refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_zorven.h"
#include "tool_texts.h"

namespace {


// A text whose words differ between the two scanners: the label key, the math and
// the preamble are words of the default scanner only.
const std::string kText =
    "\\documentclass{article}\n\\begin{document}\n"
    "\\section{Trees}\\label{sec} $x$ grow.\n\\end{document}\n";

// `SWITCHES b book t.tex` over kText beside an empty rules file: the list written.
ProgramCase scanned(const char* name, std::vector<std::string> switches, const std::string& list) {
  switches.insert(switches.end(), {"b", "book", "t.tex"});
  return {name, switches, {{"t.tex", kText}, {"rules", "% none\n"}}, {}, {}, 0, {}, "", {{"book.LW", list}}};
}

TEST(LatexSwitch, EverySpellingTurnsOnTexAwareScanning) {
  const std::string latex_list = written_list("Trees   \ngrow   \n");
  expect_program_cases({
      scanned("without the switch", {"-e"},
       written_list("Trees   \narticle   \ndocument   \ngrow   \nsec   \nx   \n")),
      scanned("-l", {"-e", "-l"}, latex_list),
      scanned("-L", {"-e", "-L"}, latex_list),
      scanned("/l", {"/l", "-e"}, latex_list),
      scanned("-latex", {"-latex", "-e"}, latex_list),
      scanned("-r implies -l", {"-e", "-rrules"}, latex_list),
      scanned("with -u", {"-u", "-l", "-e"}, latex_list),
  });
}

TEST(LatexSwitch, MarksWithTheOtherSwitches) {
  RunResult run = run_zorven({"-l", "-e", "-csee", "-oidx", "m", "book", "t.tex"},
                             {{"t.tex", kText}, {"book.LW", "grow\nTrees tree\n"}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.files["t.idx"],
            dos("\\documentclass{article}\n\\begin{document}\n"
                "\\section{Trees}\\see{tree}\\label{sec} $x$ grow.\\see{grow}\n\\end{document}\n"));
}

// The command of the marks (-c) is read as \index is: its argument holds no words,
// and a word it directly follows, as one that \index directly follows, is marked
// already.
TEST(LatexSwitch, TheMarkCommandIsAnIndexCommand) {
  const std::string text =
      "A tree \\see{forest} grows; forest\\see{woods}, forest\\index{wood} and forest "
      "\\index{x}, tree\\seenote{oak}.\n";
  RunResult marked = run_zorven({"-e", "-l", "-csee", "m", "book", "t.tex"},
                                {{"t.tex", text}, {"book.LW", "forest\ntree\n"}});
  EXPECT_EQ(marked.status, 0) << marked.err;
  EXPECT_EQ(marked.files["t.new"],
            dos("A tree\\see{tree} \\see{forest} grows; forest\\see{woods}, forest\\index{wood} "
                "and forest\\see{forest} \\index{x}, tree\\see{tree}\\seenote{oak}.\n"));
  RunResult listed = run_zorven({"-e", "-l", "-csee", "b", "book", "t.tex"}, {{"t.tex", text}});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.files["book.LW"],
            written_list("A   \nand   \nforest   \ngrows   \noak   \ntree   \n"));
}

// `-rr.txt b book t.tex` with the rules `rules`: the run ends with `message`, and
// no list is written.
ProgramCase bad_rules(const char* name, const std::string& rules, const std::string& message) {
  return {name, {"-rr.txt", "b", "book", "t.tex"}, {{"t.tex", "a"}, {"r.txt", rules}}, {},
          kBanner + "!!! ERROR: " + message, 1, {}, "", {}, {"book.LW"}};
}

TEST(LatexRules, BadRulesFilesEndTheRunBeforeAnyFileIsWritten) {
  expect_program_cases({
      bad_rules("unknown rule", "% mine\n\nmacro \\x 1\n",
       "Rules file r.txt, line 3: the rule is none of arguments, environment, verbatim, title.\n"),
      bad_rules("count out of range", "arguments \\x 0\n",
       "Rules file r.txt, line 1: the number of arguments is a digit from 1 to 9.\n"),
      bad_rules("count missing", "arguments \\x\n",
       "Rules file r.txt, line 1: the number of arguments is a digit from 1 to 9.\n"),
      bad_rules("command without backslash", "title section\n",
       "Rules file r.txt, line 1: a command is a backslash followed by letters.\n"),
      bad_rules("command with a digit", "arguments \\x2 1\n",
       "Rules file r.txt, line 1: a command is a backslash followed by letters.\n"),
      bad_rules("environment with a brace", "verbatim {code}\n",
       "Rules file r.txt, line 1: an environment is a name without braces or backslashes.\n"),
      bad_rules("text after the rule", "environment code x\n",
       "Rules file r.txt, line 1: there is more on the line than the rule.\n"),
      bad_rules("last line without a line feed", "title \\x\ntitle",
       "Rules file r.txt, line 2: a command is a backslash followed by letters.\n"),
      {"the rules file is the list", {"-rbook.LW", "b", "book", "t.tex"}, {{"t.tex", "a"}, {"book.LW", "% rules\n"}},
       {}, kBanner + "!!! ERROR: File book.LW is both read and written by this run.\n", 1, {}, "",
       {{"book.LW", "% rules\n"}}},
      {"a missing rules file", {"-rnone", "m", "book", "t.tex"}, {{"t.tex", "a"}, {"book.LW", "a\n"}}, {},
       kBanner + "!!! ERROR: Can't open rules file none for reading.\n", 1, {}, "", {}, {"t.new"}},
  });
}

// `-e -l m book a.tex b.tex` with `list`: with no `message` a.new is written, else
// the run ends with it after reading the list and marks nothing.
ProgramCase marked_with(const char* name, const std::string& list, const std::string& message) {
  ProgramCase c = {name, {"-e", "-l", "m", "book", "a.tex", "b.tex"},
                   {{"a.tex", "word"}, {"b.tex", "word"}, {"book.LW", list}}};
  if (message.empty()) {
    c.check = [](const RunResult& run) { EXPECT_EQ(run.files.count("a.new"), 1u); };
  } else {
    c.err = kBanner + "Reading list of words from file book.LW\n!!! ERROR: " + message;
    c.status = 1;
    c.absent = {"a.new"};
  }
  return c;
}

TEST(LatexMark, RefusesIndexFormsThatWouldBreakTheText) {
  expect_program_cases({
      marked_with("balanced forms", "% list\nword \\emph{word}\nTeX \\TeX{}\nbrace \\{x\\}\n", ""),
      marked_with("an opening brace too many", "% list\n\nword \\emph{word\n",
       "LW file book.LW, line 3: the index form has unbalanced braces.\n"),
      marked_with("a closing brace first", "word }{\n", "LW file book.LW, line 1: the index form has unbalanced braces.\n"),
      marked_with("an escaped closing brace", "word a\\}\n",
       "LW file book.LW, line 1: the index form has unbalanced braces.\n"),
      marked_with("an escaped opening brace alone", "word \\{\n",
       "LW file book.LW, line 1: the index form has unbalanced braces.\n"),
      marked_with("braces that balance only where no backslash escapes", "word {\\}\n",
       "LW file book.LW, line 1: the index form has unbalanced braces.\n"),
      marked_with("escaped specials", "word 50\\% \\#1 a\\\\\n", ""),
      marked_with("a comment character", "% list\nword 50%\n",
       "LW file book.LW, line 2: the index form would break the TeX text.\n"),
      marked_with("a parameter character", "word #1\n",
       "LW file book.LW, line 1: the index form would break the TeX text.\n"),
      marked_with("a comment character after an escaped backslash", "word a\\\\%\n",
       "LW file book.LW, line 1: the index form would break the TeX text.\n"),
      marked_with("a backslash at the end", "word a\\\n",
       "LW file book.LW, line 1: the index form would break the TeX text.\n"),
      marked_with("a backslash after an escaped one at the end", "word a\\\\\\\n",
       "LW file book.LW, line 1: the index form would break the TeX text.\n"),
      // Without -l, and for a, the forms are taken as they stand.
      {"without -l", {"-e", "m", "book", "a.tex"}, {{"a.tex", "word"}, {"book.LW", "word }{\n"}}, {}, {}, 0, {}, "",
       {{"a.new", "word\\index{}{}"}}},
      {"a under -l", {"-e", "-l", "a", "book", "a.tex"}, {{"a.tex", "word"}, {"book.LW", "word }{\n"}}},
  });
}

// The standard containers of the TeX-aware scan throw when memory runs out: the run
// ends as every failure does, and no temporary file is left.
TEST(LatexFailures, WantOfMemoryEndsTheRunAndLeavesNoTemporaryFile) {
  const std::string long_word(3 << 20, 'a');
  const Files files = {{"t.tex", "A " + long_word + " word.\n"}, {"book.LW", "word\n"}};
  const RunOptions limited = with_hook("ZORVEN_FAIL_NEW_OVER=1000000");
  expect_program_cases({
      {"b", {"-l", "b", "fresh", "t.tex"}, files, limited, kBanner + adding("t.tex") + "!!! ERROR: Not enough memory.\n",
       1, files},
      {"m", {"-l", "m", "book", "t.tex"}, files, limited,
       kBanner + kReading + processing("t.tex", "t.new") + "!!! ERROR: Not enough memory.\n", 1, files},
  });
}

}  // namespace
