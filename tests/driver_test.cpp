// The command line as a user types it: switches, command, file names, the help
// text and the five command-line errors.
#include <gtest/gtest.h>

#include "run_zorven.h"
#include "tool_texts.h"

namespace {

// The leading newline ends the message line, so the messages handed to error() carry none:
// "Missing command." comes out as one line and the hint as the next.
const std::string kHint = "\n Use ZORVEN h to get help.\n";

// The help cases below compare this text byte for byte after the banner, so a change in the tool's
// wording, spacing or spelling has to be repeated here.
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

// What `h` prints after the banner is twenty lines of printable ASCII, none ending
// in a blank.
TEST(CommandLine, HelpIsTwentyPrintableLines) {
  RunResult run = run_zorven({"h"});
  EXPECT_EQ(run.status, 0);
  // A fatal check, because substr below throws when the text is shorter than the banner.
  ASSERT_EQ(run.err.compare(0, kBanner.size(), kBanner), 0) << run.err;
  const std::string help = run.err.substr(kBanner.size());
  int lines = 0;
  for (char c : help) {
    // The line feed is the one control character let through. A byte above 0x7E fails whether char
    // is signed (it is negative) or unsigned, and int(c) prints its number instead of a raw byte.
    if (c == '\n') ++lines;
    else EXPECT_TRUE(c >= 0x20 && c < 0x7F) << int(c);
  }
  // Counting line feeds counts whole lines only together with the next check, which rules out an
  // unfinished last line.
  EXPECT_EQ(lines, 20);
  EXPECT_EQ(help.back(), '\n');
  EXPECT_EQ(help.find(" \n"), std::string::npos);
}

// A run beside a list that only ends: `err` and `status`, and no file written.
ProgramCase ending(const char* name, std::vector<std::string> args, const std::string& err, int status) {
  const Files files = {{"book.LW", "% List of words for ZORVEN\n"}};
  // The same map is both the starting directory and the expected one, so a run that rewrites the
  // list fails the case.
  return {name, std::move(args), files, {}, err, status, files};
}

TEST(CommandLine, ErrorsAndHelp) {
  // A switch's value is the rest of its own argument: after "-c", the word "emph" is already the
  // command, and its 'e' is no command letter. In the same way "-o" before "hx" takes an empty
  // extension and leaves "hx" to ask for help. A bad switch wins over a valid command after it,
  // and a leading blank is not skipped, so " b" is invalid.
  expect_program_cases({
      ending("no arguments", {}, error("Missing command."), 1),
      ending("switches only", {"-e", "-cemph"}, error("Missing command."), 1),
      ending("bad switch before a valid command", {"-x", "h"}, error("Invalid switch."), 1),
      ending("lone dash", {"-", "h"}, error("Invalid switch."), 1),
      ending("lone slash", {"/", "h"}, error("Invalid switch."), 1),
      ending("bad switch stops reading", {"-q", "-"}, error("Invalid switch."), 1),
      ending("help", {"h"}, kBanner + kHelp, 0),
      ending("help folded", {"H"}, kBanner + kHelp, 0),
      ending("help word", {"help", "x", "y"}, kBanner + kHelp, 0),
      ending("help after switches", {"-E", "/e", "-english", "-cx", "-o", "hx"}, kBanner + kHelp, 0),
      ending("switch value is not the next argument", {"-c", "emph", "b", "book", "chap"},
       error("Invalid command."), 1),
      ending("empty command", {""}, error("Invalid command."), 1),
      ending("blank command", {" b", "book", "chap"}, error("Invalid command."), 1),
      ending("unknown command before file names", {"q", "book", "chap"}, error("Invalid command."), 1),
      ending("build without names", {"b"}, error("LW file name missing."), 1),
      ending("build without TeX names", {"b", "book"}, error("TeX source file names missing."), 1),
      ending("add without TeX names", {"Add", "book"}, error("TeX source file names missing."), 1),
      ending("mark without names", {"m"}, error("LW file name missing."), 1),
  });
}

TEST(CommandLine, CommandLetterIsFoldedFirstCharacter) {
  // "bogus" builds a list like "b" does, since the letters after the first are not looked at.
  for (const char* command : {"b", "B", "build", "Build", "bogus"}) {
    SCOPED_TRACE(command);
    RunResult run = run_zorven({command, "book", "t.tex"}, {{"t.tex", "word\n"}});
    EXPECT_EQ(run.status, 0);
    // Indexing with [] gives an empty string for a list that was not written, so that failure
    // shows up as a plain mismatch.
    EXPECT_EQ(run.files["book.LW"], dos("% List of words for ZORVEN\nword   \n% End of the list\n"));
  }
}

TEST(CommandLine, SwitchMarksAfterTheCommandAreFileNames) {
  // Switch reading stops at the command, so "-e" here is a TeX name and gets the default extension
  // like any other: the run reads -e.TEX.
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
  // Without the switch "zebra" precedes "Adam"; by bytes 'A' (0x41) comes before 'z' (0x7A), so
  // these two words are enough to tell the orders apart.
  EXPECT_EQ(run_zorven({"b", "book", "t.tex"}, files).files["book.LW"], czech);
  for (const char* english_switch : {"-e", "-E", "/e", "-english"}) {
    SCOPED_TRACE(english_switch);
    // The switch stands between two that take a value, which shows that neither swallows its
    // neighbour; building a list uses neither value.
    EXPECT_EQ(run_zorven({"-cx", english_switch, "-oy", "b", "book", "t.tex"}, files).files["book.LW"],
              english);
  }
}

// `m` of the list "word" over t.tex "word": `output_name` holds `marked`.
ProgramCase marking(const char* name, std::vector<std::string> args, const std::string& output_name,
                    const std::string& marked) {
  // The messages and the full set of files are left empty here although the run produces both; the
  // last field names the one file whose content matters to these cases.
  return {name, std::move(args), {{"book.LW", "word\n"}, {"t.tex", "word\n"}}, {}, {}, 0, {}, "",
          {{output_name, dos(marked)}}};
}

TEST(CommandLine, MarkingSwitchesTakeTheRestOfTheArgument) {
  // An empty value is accepted and does not fall back to the default: "-c" marks with a bare
  // backslash, and "-o" leaves the name "t." with its dot. Of "-ca" and "/Cb" the later wins.
  expect_program_cases({
      marking("defaults", {"m", "book", "t.tex"}, "t.new", "word\\index{word}\n"),
      marking("command", {"-cemph", "m", "book", "t.tex"}, "t.new", "word\\emph{word}\n"),
      marking("empty command", {"-c", "m", "book", "t.tex"}, "t.new", "word\\{word}\n"),
      marking("last one counts", {"-ca", "/Cb", "m", "book", "t.tex"}, "t.new", "word\\b{word}\n"),
      marking("extension kept as typed", {"-oBAK", "m", "book", "t.tex"}, "t.BAK", "word\\index{word}\n"),
      marking("empty extension", {"-o", "m", "book", "t.tex"}, "t.", "word\\index{word}\n"),
  });
}

TEST(CommandLine, CompletedRunsReportTheirSteps) {
  Files files = {{"book.LW", "alpha\n"}, {"t1.tex", "alpha beta\n"}, {"t2.tex", "gamma\n"}};
  RunResult add = run_zorven({"a", "book", "t1.tex", "t2.tex"}, files);
  EXPECT_EQ(add.err, kBanner + "Reading list of words from file book.LW\n" +
                         "Adding words from file t1.tex to the list.\n" +
                         "Adding words from file t2.tex to the list.\n" +
                         "Writing list of words to file book.LW\n" + "ZORVEN finished.\n");
  EXPECT_EQ(add.status, 0);
  // Progress messages belong to standard error; standard output stays empty.
  EXPECT_EQ(add.out, "");

  // This run starts again from the original files, not from the list the first run wrote, so
  // "beta" and "gamma" are not in its list.
  RunResult mark = run_zorven({"m", "book", "t1.tex", "t2.tex"}, files);
  EXPECT_EQ(mark.err, kBanner + "Reading list of words from file book.LW\n" +
                          "Processing file t1.tex\n    and writing results into t1.new\n" +
                          "Processing file t2.tex\n    and writing results into t2.new\n" +
                          "ZORVEN finished.\n");
  EXPECT_EQ(mark.status, 0);
  // A rewritten list would have gained the heading and closing comment lines.
  EXPECT_EQ(mark.files["book.LW"], "alpha\n") << "marking never writes the list";
}

}  // namespace
