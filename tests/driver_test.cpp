// The command line as a user types it: switches, command, file names, the help
// text and the five command-line errors.
#include <gtest/gtest.h>

#include "run_zorven.h"
#include "tool_texts.h"

namespace {

const std::string kHint = "\n Use ZORVEN h to get help.\n";

const std::string kHelp =
    "This program facitilates indexing of TeX and LaTeX documents.\n"
    "Usage:  ZORVEN [switches] <command> <LWfile> [TeXfile(s)]\n"
    " ( LWfile contains the list of word to be marked in TeX source files )\n"
    "Switches (preceded by '-' or '/'):\n"
    "    e      use English sorting (default is Czech)\n"
    "    c<cmd> set command to mark chosen words to <cmd> (default is 'index')\n"
    "    o<ext> set extension of output files to <ext> (default is 'NEW')\n"
    "Commands:\n"
    "    h      display this help screen\n"
    "    b      build new LWfile using words from TeX source file(s)\n"
    "    a      add words from TeX source file(s) to existing LWfile\n"
    "    m      mark words contained in LWfile in TeX source file(s)\n"
    "Commands <A>dd and <B>uild produce alphabetically sorted list of words\n"
    " from given TeX source file(s).\n"
    "You can edit LWfile and delete words you do not want to include in index.\n"
    "Then you execute ZORVEN with command <M>ark and it will mark all the occurences\n"
    " of words from LWfile in TeX file(s). (like ...word\\index{word})\n"
    "If you put two words on a single line into the LWfile, like ('words word')\n"
    "the first one will be sought for and the second will appear in index.\n"
    "  (like (...words\\index{word}...)\n";

std::string error(const std::string& message) { return kBanner + "!!! ERROR: " + message + kHint; }

TEST(CommandLine, HelpTextIsTwentyPrintableLines) {
  int lines = 0;
  for (char c : kHelp) {
    if (c == '\n') ++lines;
    else EXPECT_TRUE(c >= 0x20 && c < 0x7F) << int(c);
  }
  EXPECT_EQ(lines, 20);
  EXPECT_EQ(kHelp.find(" \n"), std::string::npos);
}

TEST(CommandLine, ErrorsAndHelp) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string err;
    int status;
  } cases[] = {
      {"no arguments", {}, error("Missing command."), 1},
      {"switches only", {"-e", "-cemph"}, error("Missing command."), 1},
      {"bad switch before a valid command", {"-x", "h"}, error("Invalid switch."), 1},
      {"lone dash", {"-", "h"}, error("Invalid switch."), 1},
      {"lone slash", {"/", "h"}, error("Invalid switch."), 1},
      {"bad switch stops reading", {"-q", "-"}, error("Invalid switch."), 1},
      {"help", {"h"}, kBanner + kHelp, 0},
      {"help folded", {"H"}, kBanner + kHelp, 0},
      {"help word", {"help", "x", "y"}, kBanner + kHelp, 0},
      {"help after switches", {"-E", "/e", "-english", "-cx", "-o", "hx"}, kBanner + kHelp, 0},
      {"switch value is not the next argument", {"-c", "emph", "b", "book", "chap"},
       error("Invalid command."), 1},
      {"empty command", {""}, error("Invalid command."), 1},
      {"blank command", {" b", "book", "chap"}, error("Invalid command."), 1},
      {"unknown command before file names", {"q", "book", "chap"}, error("Invalid command."), 1},
      {"build without names", {"b"}, error("LW file name missing."), 1},
      {"build without TeX names", {"b", "book"}, error("TeX source file names missing."), 1},
      {"add without TeX names", {"Add", "book"}, error("TeX source file names missing."), 1},
      {"mark without names", {"m"}, error("LW file name missing."), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult run = run_zorven(c.args, {{"book.LW", "% List of words for ZORVEN\n"}});
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.files.size(), 1u) << "no file may be written";
  }
}

TEST(CommandLine, CommandLetterIsFoldedFirstCharacter) {
  for (const char* command : {"b", "B", "build", "Build", "bogus"}) {
    SCOPED_TRACE(command);
    RunResult run = run_zorven({command, "book", "t.tex"}, {{"t.tex", "word\n"}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.files["book.LW"], dos("% List of words for ZORVEN\nword   \n% End of the list\n"));
  }
}

TEST(CommandLine, SwitchMarksAfterTheCommandAreFileNames) {
  RunResult run = run_zorven({"b", "book", "-e"}, {{"-e.TEX", "slovo\n"}});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, kBanner + "Adding words from file -e.TEX to the list.\n" +
                         "Writing list of words to file book.LW\n" + "ZORVEN finished.\n");
}

TEST(CommandLine, EnglishSwitchAnywhereAmongSwitches) {
  // Czech order puts every lower-case word first; English order is by bytes.
  Files files = {{"t.tex", "zebra Adam\n"}};
  const std::string english = dos("% List of words for ZORVEN\nAdam   \nzebra   \n% End of the list\n");
  const std::string czech = dos("% List of words for ZORVEN\nzebra   \nAdam   \n% End of the list\n");
  EXPECT_EQ(run_zorven({"b", "book", "t.tex"}, files).files["book.LW"], czech);
  for (const char* english_switch : {"-e", "-E", "/e", "-english"}) {
    SCOPED_TRACE(english_switch);
    EXPECT_EQ(run_zorven({"-cx", english_switch, "-oy", "b", "book", "t.tex"}, files).files["book.LW"],
              english);
  }
}

TEST(CommandLine, MarkingSwitchesTakeTheRestOfTheArgument) {
  Files files = {{"book.LW", "word\n"}, {"t.tex", "word\n"}};
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string output_name;
    std::string marked;
  } cases[] = {
      {"defaults", {"m", "book", "t.tex"}, "t.new", "word\\index{word}\n"},
      {"command", {"-cemph", "m", "book", "t.tex"}, "t.new", "word\\emph{word}\n"},
      {"empty command", {"-c", "m", "book", "t.tex"}, "t.new", "word\\{word}\n"},
      {"last one counts", {"-ca", "/Cb", "m", "book", "t.tex"}, "t.new", "word\\b{word}\n"},
      {"extension kept as typed", {"-oBAK", "m", "book", "t.tex"}, "t.BAK", "word\\index{word}\n"},
      {"empty extension", {"-o", "m", "book", "t.tex"}, "t.", "word\\index{word}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult run = run_zorven(c.args, files);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.files[c.output_name], dos(c.marked));
  }
}

TEST(CommandLine, CompletedRunsReportTheirSteps) {
  Files files = {{"book.LW", "alpha\n"}, {"t1.tex", "alpha beta\n"}, {"t2.tex", "gamma\n"}};
  RunResult add = run_zorven({"a", "book", "t1.tex", "t2.tex"}, files);
  EXPECT_EQ(add.err, kBanner + "Reading list of words from file book.LW\n" +
                         "Adding words from file t1.tex to the list.\n" +
                         "Adding words from file t2.tex to the list.\n" +
                         "Writing list of words to file book.LW\n" + "ZORVEN finished.\n");
  EXPECT_EQ(add.status, 0);
  EXPECT_EQ(add.out, "");

  RunResult mark = run_zorven({"m", "book", "t1.tex", "t2.tex"}, files);
  EXPECT_EQ(mark.err, kBanner + "Reading list of words from file book.LW\n" +
                          "Processing file t1.tex\n    and writing results into t1.new\n" +
                          "Processing file t2.tex\n    and writing results into t2.new\n" +
                          "ZORVEN finished.\n");
  EXPECT_EQ(mark.status, 0);
  EXPECT_EQ(mark.files["book.LW"], "alpha\n") << "marking never writes the list";
}

}  // namespace
