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

TEST(LatexSwitch, EverySpellingTurnsOnTexAwareScanning) {
  const std::string latex_list = written_list("Trees   \ngrow   \n");
  struct Case {
    const char* name;
    std::vector<std::string> switches;
    std::string list;
  };
  const std::vector<Case> cases = {
      {"without the switch", {"-e"},
       written_list("Trees   \narticle   \ndocument   \ngrow   \nsec   \nx   \n")},
      {"-l", {"-e", "-l"}, latex_list},
      {"-L", {"-e", "-L"}, latex_list},
      {"/l", {"/l", "-e"}, latex_list},
      {"-latex", {"-latex", "-e"}, latex_list},
      {"-r implies -l", {"-e", "-rrules"}, latex_list},
      {"with -u", {"-u", "-l", "-e"}, latex_list},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.switches;
    args.insert(args.end(), {"b", "book", "t.tex"});
    RunResult run = run_zorven(args, {{"t.tex", kText}, {"rules", "% none\n"}});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.files["book.LW"], c.list);
  }
}

TEST(LatexSwitch, MarksWithTheOtherSwitches) {
  RunResult run = run_zorven({"-l", "-e", "-csee", "-oidx", "m", "book", "t.tex"},
                             {{"t.tex", kText}, {"book.LW", "grow\nTrees tree\n"}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.files["t.idx"],
            dos("\\documentclass{article}\n\\begin{document}\n"
                "\\section{Trees}\\see{tree}\\label{sec} $x$ grow\\see{grow}.\n\\end{document}\n"));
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

TEST(LatexRules, BadRulesFilesEndTheRunBeforeAnyFileIsWritten) {
  struct Case {
    const char* name;
    std::string rules;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"unknown rule", "% mine\n\nmacro \\x 1\n",
       "Rules file r.txt, line 3: the rule is none of arguments, environment, verbatim, title.\n"},
      {"count out of range", "arguments \\x 0\n",
       "Rules file r.txt, line 1: the number of arguments is a digit from 1 to 9.\n"},
      {"count missing", "arguments \\x\n",
       "Rules file r.txt, line 1: the number of arguments is a digit from 1 to 9.\n"},
      {"command without backslash", "title section\n",
       "Rules file r.txt, line 1: a command is a backslash followed by letters.\n"},
      {"command with a digit", "arguments \\x2 1\n",
       "Rules file r.txt, line 1: a command is a backslash followed by letters.\n"},
      {"environment with a brace", "verbatim {code}\n",
       "Rules file r.txt, line 1: an environment is a name without braces or backslashes.\n"},
      {"text after the rule", "environment code x\n",
       "Rules file r.txt, line 1: there is more on the line than the rule.\n"},
      {"last line without a line feed", "title \\x\ntitle",
       "Rules file r.txt, line 2: a command is a backslash followed by letters.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult run = run_zorven({"-rr.txt", "b", "book", "t.tex"}, {{"t.tex", "a"}, {"r.txt", c.rules}});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, kBanner + "!!! ERROR: " + c.message);
    EXPECT_EQ(run.files.count("book.LW"), 0u);
  }
  RunResult listed = run_zorven({"-rbook.LW", "b", "book", "t.tex"}, {{"t.tex", "a"}, {"book.LW", "% rules\n"}});
  EXPECT_EQ(listed.status, 1);
  EXPECT_EQ(listed.err, kBanner + "!!! ERROR: File book.LW is both read and written by this run.\n");
  EXPECT_EQ(listed.files["book.LW"], "% rules\n");
  RunResult missing = run_zorven({"-rnone", "m", "book", "t.tex"}, {{"t.tex", "a"}, {"book.LW", "a\n"}});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, kBanner + "!!! ERROR: Can't open rules file none for reading.\n");
  EXPECT_EQ(missing.files.count("t.new"), 0u);
}

TEST(LatexMark, RefusesIndexFormsThatWouldBreakTheText) {
  struct Case {
    const char* name;
    std::string list;
    std::string message;  // empty: accepted
  };
  const std::vector<Case> cases = {
      {"balanced forms", "% list\nword \\emph{word}\nTeX \\TeX{}\nbrace \\{x\\}\n", ""},
      {"an opening brace too many", "% list\n\nword \\emph{word\n",
       "LW file book.LW, line 3: the index form has unbalanced braces.\n"},
      {"a closing brace first", "word }{\n", "LW file book.LW, line 1: the index form has unbalanced braces.\n"},
      {"an escaped closing brace", "word a\\}\n",
       "LW file book.LW, line 1: the index form has unbalanced braces.\n"},
      {"an escaped opening brace alone", "word \\{\n",
       "LW file book.LW, line 1: the index form has unbalanced braces.\n"},
      {"braces that balance only where no backslash escapes", "word {\\}\n",
       "LW file book.LW, line 1: the index form has unbalanced braces.\n"},
      {"escaped specials", "word 50\\% \\#1 a\\\\\n", ""},
      {"a comment character", "% list\nword 50%\n",
       "LW file book.LW, line 2: the index form would break the TeX text.\n"},
      {"a parameter character", "word #1\n",
       "LW file book.LW, line 1: the index form would break the TeX text.\n"},
      {"a comment character after an escaped backslash", "word a\\\\%\n",
       "LW file book.LW, line 1: the index form would break the TeX text.\n"},
      {"a backslash at the end", "word a\\\n",
       "LW file book.LW, line 1: the index form would break the TeX text.\n"},
      {"a backslash after an escaped one at the end", "word a\\\\\\\n",
       "LW file book.LW, line 1: the index form would break the TeX text.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult run = run_zorven({"-e", "-l", "m", "book", "a.tex", "b.tex"},
                               {{"a.tex", "word"}, {"b.tex", "word"}, {"book.LW", c.list}});
    if (c.message.empty()) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(run.files.count("a.new"), 1u);
      continue;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, kBanner + "Reading list of words from file book.LW\n!!! ERROR: " + c.message);
    EXPECT_EQ(run.files.count("a.new"), 0u);
  }
  // Without -l, and for a, the forms are taken as they stand.
  RunResult plain = run_zorven({"-e", "m", "book", "a.tex"}, {{"a.tex", "word"}, {"book.LW", "word }{\n"}});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.files["a.new"], "word\\index{}{}");
  RunResult add = run_zorven({"-e", "-l", "a", "book", "a.tex"}, {{"a.tex", "word"}, {"book.LW", "word }{\n"}});
  EXPECT_EQ(add.status, 0);
}

// The standard containers of the TeX-aware scan throw when memory runs out: the run
// ends as every failure does, and no temporary file is left.
TEST(LatexFailures, WantOfMemoryEndsTheRunAndLeavesNoTemporaryFile) {
  const std::string long_word(3 << 20, 'a');
  const Files files = {{"t.tex", "A " + long_word + " word.\n"}, {"book.LW", "word\n"}};
  const RunOptions limited = with_hook("ZORVEN_FAIL_NEW_OVER=1000000");
  RunResult built = run_zorven({"-l", "b", "fresh", "t.tex"}, files, limited);
  EXPECT_EQ(built.status, 1);
  EXPECT_EQ(built.err, kBanner + adding("t.tex") + "!!! ERROR: Not enough memory.\n");
  RunResult marked = run_zorven({"-l", "m", "book", "t.tex"}, files, limited);
  EXPECT_EQ(marked.status, 1);
  EXPECT_EQ(marked.err, kBanner + kReading + processing("t.tex", "t.new") +
                            "!!! ERROR: Not enough memory.\n");
  for (const RunResult* run : {&built, &marked}) EXPECT_EQ(run->files, files);
}

}  // namespace
