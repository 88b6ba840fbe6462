// The commands b, a and m from end to end: which words of a TeX text are listed,
// where marks land, the names of the files read and written, and what every
// failure leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_zorven.h"
#include "tool_texts.h"

namespace {

const std::string kSameFile =
    "!!! ERROR: Input and output file names can't have the same extensions.\n"
    "            Use option -o.\n";

// A word of `length` letters that is no run of one repeated letter.
std::string long_word(std::size_t length) {
  std::string word;
  for (std::size_t i = 0; i < length; ++i) word += static_cast<char>('a' + i % 26);
  return word;
}

// Lines of running text without a listed word, `bytes` long in all.
std::string filler(std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += "Lorem ipsum dolor sit amet.\n";
  return text;
}

// ---------------------------------------------------------------------------
// Building the list

TEST(CommandBuild, ListsTheWordsOfTheRunningText) {
  const std::string huge = long_word(10000);
  struct Case {
    const char* name;
    std::vector<std::string> switches;
    std::string tex;
    std::string entries;  // the list written, plain line feeds
  } cases[] = {
      {"no word at all", {}, "123 -- \\\\ % words only here\n", ""},
      {"comment words are passed over", {}, "alpha % beta\ngamma\n", "alpha   \ngamma   \n"},
      {"percent after digits opens a comment", {}, "50%off\nend\n", "end   \n"},
      {"control word names are passed over", {}, "\\emph{alpha} \\index beta \\section*{gamma}\n",
       "alpha   \nbeta   \ngamma   \n"},
      {"letters behind a control word's end are running text", {}, "\\foo%bar \\foo\\baz x\n",
       "bar   \nbaz   \nx   \n"},
      {"a repeated word is one entry, lower case first", {}, "Word word word Word\n", "word   \nWord   \n"},
      {"the variant met first stays", {}, "CHrom Chrom chrom\n", "chrom   \nCHrom   \n"},
      {"digits and apostrophes split words", {}, "abc123def don't\n", "abc   \ndef   \ndon   \nt   \n"},
      {"Czech words are whole", {}, "tiska\xA9 \xA9" "eka\n", "\xA9" "eka   \ntiska\xA9   \n"},
      {"English rules split at accented bytes", {"-e"}, "tiska\xA9 \xA9" "eka\n", "eka   \ntiska   \n"},
      {"English order is byte order", {"-e"}, "zebra Adam\n", "Adam   \nzebra   \n"},
      {"a word of 10,000 letters is one word", {}, huge + " " + huge + "\n", huge + "   \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.switches;
    args.insert(args.end(), {"b", "book", "t"});
    RunResult run = run_zorven(args, {{"t.TEX", c.tex}});
    EXPECT_EQ(run.err, kBanner + adding("t.TEX") + kWriting + kFinished);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.files, (Files{{"book.LW", written_list(c.entries)}, {"t.TEX", c.tex}}));
  }
}

TEST(CommandBuild, ReadsTheFilesInCommandLineOrder) {
  // The first variant met stays: 'CHrom' of t1 wins over 'Chrom' of t2.
  const Files files = {{"t1.TEX", "CHrom beta\n"}, {"t2.tex", "Chrom alpha\n"}, {"t3.x", "gamma\n"}};
  RunResult run = run_zorven({"b", "book", "t1", "t2.tex", "t3.x"}, files);
  EXPECT_EQ(run.err, kBanner + adding("t1.TEX") + adding("t2.tex") + adding("t3.x") + kWriting + kFinished);
  EXPECT_EQ(run.status, 0);
  Files after = files;
  after["book.LW"] = written_list("alpha   \nbeta   \ngamma   \nCHrom   \n");
  EXPECT_EQ(run.files, after);

  RunResult reversed = run_zorven({"b", "book", "t2.tex", "t1"}, files);
  EXPECT_EQ(reversed.files["book.LW"], written_list("alpha   \nbeta   \nChrom   \n"));
}

TEST(CommandAdd, KeepsTheListedEntriesAsTheyAre) {
  // 'CHrom' is listed as 'Chrom' with a form; neither is changed by the text.
  const Files files = {{"book.LW", "% edited by hand\nChrom   chromium\nzeta\n"},
                       {"t.TEX", "CHrom alpha zeta Beta\n"}};
  RunResult run = run_zorven({"a", "book", "t"}, files);
  EXPECT_EQ(run.err, kBanner + kReading + adding("t.TEX") + kWriting + kFinished);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.files, (Files{{"book.LW", written_list("alpha   \nzeta   \nBeta   \nChrom   chromium\n")},
                              {"book.LW~", files.at("book.LW")},
                              {"t.TEX", files.at("t.TEX")}}));
}

TEST(CommandBuild, FailuresWriteNoList) {
  const std::string old_list = "% edited by hand\nalpha   Alpha\n";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Files files;
    std::string err;  // after the banner
  } cases[] = {
      {"build: a missing second file", {"b", "book", "t1", "missing"}, {{"t1.TEX", "beta\n"}},
       adding("t1.TEX") + "!!! ERROR: Can't open TeX source file missing.TEX for reading.\n"},
      {"add: a missing file keeps the old list", {"a", "book", "t1", "missing.tex"},
       {{"book.LW", old_list}, {"t1.TEX", "beta\n"}},
       kReading + adding("t1.TEX") + "!!! ERROR: Can't open TeX source file missing.tex for reading.\n"},
      {"build: a directory as TeX file", {"b", "book", "t1"}, {{"t1.TEX/x", "beta\n"}},
       adding("t1.TEX") + "!!! ERROR: Can't read from input file.\n"},
      {"a name of 80 characters", {"b", "book", std::string(76, 'n') + ".tex"}, {},
       "!!! ERROR: File name too long.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult run = run_zorven(c.args, c.files);
    EXPECT_EQ(run.err, kBanner + c.err);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.files, c.files);
  }
}

// ---------------------------------------------------------------------------
// Marking

TEST(CommandMark, MarksLandBehindListedWords) {
  const std::string huge = long_word(10000);
  struct Case {
    const char* name;
    std::vector<std::string> switches;
    std::string lw;
    std::string tex;     // bytes as stored
    std::string marked;  // bytes as stored
  } cases[] = {
      {"no listed word: a copy in text mode", {}, "word\n", "a\tb\\x{y} % word\n\x01\xFF.\n",
       dos("a\tb\\x{y} % word\n\x01\xFF.\n")},
      {"a listed word", {}, "word\n", "a word here\n", dos("a word\\index{word} here\n")},
      {"every occurrence", {}, "word\n", "word,word\nword\n",
       dos("word\\index{word},word\\index{word}\nword\\index{word}\n")},
      {"the index form", {}, "words word\n", "two words\n", dos("two words\\index{word}\n")},
      {"a form holding TeX", {}, "word \\emph{W}\n", "word\n", dos("word\\index{\\emph{W}}\n")},
      {"the stored key for an equal variant", {}, "Chrom\n", "CHrom\n", dos("CHrom\\index{Chrom}\n")},
      {"English rules tell the variants apart", {"-e"}, "Chrom\n", "CHrom Chrom\n",
       dos("CHrom Chrom\\index{Chrom}\n")},
      {"not in comments or control words", {}, "word\nindex\nemph\n", "\\emph x % word\n\\index y\n",
       dos("\\emph x % word\n\\index y\n")},
      {"inside existing marks", {}, "word\n", "\\index{word}\n", dos("\\index{word\\index{word}}\n")},
      {"letters behind a control word's end are running text", {}, "word\n", "\\foo%word\n",
       dos("\\foo%word\\index{word}\n")},
      {"Czech rules: an accented letter continues the word", {}, "word\n", "word\xA0x\n", dos("word\xA0x\n")},
      {"English rules: marked before an accented byte", {"-e"}, "word\n", "word\xA0x\n",
       dos("word\\index{word}\xA0x\n")},
      {"a changed command", {"-cemph"}, "word\n", "word\n", dos("word\\emph{word}\n")},
      {"an empty command", {"-c"}, "word\n", "word\n", dos("word\\{word}\n")},
      {"a word at the very end", {}, "word\n", "a word", "a word\\index{word}"},
      {"CR LF in, CR LF out", {}, "word\n", "word\r\nx\r\n", "word\\index{word}\r\nx\r\n"},
      {"a word of 10,000 letters", {}, huge + "\n", huge + ".\n", dos(huge + "\\index{" + huge + "}.\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.switches;
    args.insert(args.end(), {"m", "book", "t"});
    RunResult run = run_zorven(args, {{"book.LW", c.lw}, {"t.TEX", c.tex}});
    EXPECT_EQ(run.err, kBanner + kReading + processing("t.TEX", "t.new") + kFinished);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.files, (Files{{"book.LW", c.lw}, {"t.TEX", c.tex}, {"t.new", c.marked}}));
  }
}

TEST(CommandMark, NamesOfTheFilesReadAndWritten) {
  const std::string text = "word\n";
  const std::string marked = dos("word\\index{word}\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Files files;  // besides book.LW
    std::vector<std::pair<std::string, std::string>> steps;  // input, output
  } cases[] = {
      {"no extension: TEX read, new written", {"m", "book", "chap1"}, {{"chap1.TEX", text}},
       {{"chap1.TEX", "chap1.new"}}},
      {"an extension is replaced", {"m", "book", "chap1.tex"}, {{"chap1.tex", text}},
       {{"chap1.tex", "chap1.new"}}},
      {"an old marked file is emptied", {"m", "book", "chap1"},
       {{"chap1.TEX", text}, {"chap1.new", filler(5000)}}, {{"chap1.TEX", "chap1.new"}}},
      {"the last extension only", {"m", "book", "a.tex.bak"}, {{"a.tex.bak", text}},
       {{"a.tex.bak", "a.tex.new"}}},
      {"-o as typed", {"-oBAK", "m", "book", "chap1"}, {{"chap1.TEX", text}}, {{"chap1.TEX", "chap1.BAK"}}},
      {"-o of another case under English rules", {"-e", "-oCh", "m", "book", "x.CH"}, {{"x.CH", text}},
       {{"x.CH", "x.Ch"}}},
      {"several files in order", {"m", "book", "t2", "t1.tex"}, {{"t1.tex", text}, {"t2.TEX", text}},
       {{"t2.TEX", "t2.new"}, {"t1.tex", "t1.new"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Files files = c.files;
    files["book.LW"] = "word\n";
    RunResult run = run_zorven(c.args, files);
    std::string err = kBanner + kReading;
    Files after = files;
    for (const auto& [input, output] : c.steps) {
      err += processing(input, output);
      after[output] = marked;
    }
    EXPECT_EQ(run.err, err + kFinished);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.files, after);
  }
}

// The TeX source is never opened for writing: the run stops before any file is
// opened, and every file is as it was.
TEST(CommandMark, RefusesToWriteOverItsInput) {
  const std::string text = "word\n";
  const std::string marked = dos("word\\index{word}\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Files files;  // besides book.LW
    std::string prepare;
    std::string before;  // messages before the refusal, after the LW file's
    Files made;          // regular files that are there afterwards besides `files`
  } cases[] = {
      {"input with the output extension", {"m", "book", "chap1.new"}, {{"chap1.new", text}}, "", "", {}},
      {"-o set to the input's extension", {"-oTEX", "m", "book", "chap1.TEX"}, {{"chap1.TEX", text}}, "", "",
       {}},
      {"-o set to the extension given by default", {"-oTEX", "m", "book", "chap1"}, {{"chap1.TEX", text}},
       "", "", {}},
      {"names equal by the Czech comparison", {"-oCh", "m", "book", "x.CH"}, {{"x.CH", text}}, "", "", {}},
      {"a hard link", {"m", "book", "chap1"}, {{"chap1.TEX", text}}, "ln chap1.TEX chap1.new", "",
       {{"chap1.new", text}}},
      {"a symbolic link", {"m", "book", "chap1"}, {{"chap1.TEX", text}}, "ln -s chap1.TEX chap1.new", "", {}},
      {"checked before the input is opened", {"m", "book", "missing.new"}, {}, "", "", {}},
      {"after earlier files were marked", {"m", "book", "t1", "chap1.new"},
       {{"t1.TEX", text}, {"chap1.new", text}}, "", processing("t1.TEX", "t1.new"), {{"t1.new", marked}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Files files = c.files;
    files["book.LW"] = "word\n";
    RunResult run = run_zorven(c.args, files, preparing(c.prepare));
    EXPECT_EQ(run.err, kBanner + kReading + c.before + kSameFile);
    EXPECT_EQ(run.status, 1);
    Files after = files;
    after.insert(c.made.begin(), c.made.end());
    EXPECT_EQ(run.files, after);
  }
}

TEST(CommandMark, FailuresLeaveEarlierFilesComplete) {
  const std::string text = "a word\n";
  const std::string marked = dos("a word\\index{word}\n");
  const std::string big = "word\n" + filler(200000);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Files files;  // besides book.LW
    RunOptions options;
    std::string err;  // after the LW file's message
    Files written;    // files made by the run
  } cases[] = {
      {"a missing input: no output, no processing message", {"m", "book", "chap1"}, {}, {},
       "!!! ERROR: Can't open TeX source file chap1.TEX for reading.\n", {}},
      {"a missing second input", {"m", "book", "t1", "missing2"}, {{"t1.TEX", text}}, {},
       processing("t1.TEX", "t1.new") + "!!! ERROR: Can't open TeX source file missing2.TEX for reading.\n",
       {{"t1.new", marked}}},
      {"the output name is a directory", {"m", "book", "chap1"}, {{"chap1.TEX", text}},
       preparing("mkdir chap1.new"), "!!! ERROR: Can't open output file chap1.new for writing.\n", {}},
      {"a write fails part way: no partial file", {"m", "book", "chap1"}, {{"chap1.TEX", big}},
       with_hook("ZORVEN_FAIL_WRITE_AFTER=1000"),
       processing("chap1.TEX", "chap1.new") + "!!! ERROR: Can't write to output file.\n", {}},
      {"a write fails part way: the old marked file stays", {"m", "book", "chap1"},
       {{"chap1.TEX", big}, {"chap1.new", marked}}, with_hook("ZORVEN_FAIL_WRITE_AFTER=1000"),
       processing("chap1.TEX", "chap1.new") + "!!! ERROR: Can't write to output file.\n", {}},
      {"a write fails at the closing", {"m", "book", "chap1"}, {{"chap1.TEX", text}},
       with_hook("ZORVEN_FAIL_WRITE_AFTER=5"),
       processing("chap1.TEX", "chap1.new") + "!!! ERROR: Can't close output file chap1.new\n", {}},
      {"a write fails in the second file", {"m", "book", "t1", "chap1"},
       {{"t1.TEX", text}, {"chap1.TEX", big}},
       with_hook("ZORVEN_FAIL_WRITE_AFTER=" + std::to_string(marked.size() + 100)),
       processing("t1.TEX", "t1.new") + processing("chap1.TEX", "chap1.new") +
           "!!! ERROR: Can't write to output file.\n",
       {{"t1.new", marked}}},
      {"the input is a directory: no marked file", {"m", "book", "chap1"}, {{"chap1.TEX/x", text}}, {},
       processing("chap1.TEX", "chap1.new") + "!!! ERROR: Can't read from input file.\n", {}},
      {"a name of 80 characters", {"m", "book", "t1", std::string(76, 'n') + ".tex"}, {{"t1.TEX", text}}, {},
       processing("t1.TEX", "t1.new") + "!!! ERROR: File name too long.\n", {{"t1.new", marked}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Files files = c.files;
    files["book.LW"] = "word\n";
    RunResult run = run_zorven(c.args, files, c.options);
    EXPECT_EQ(run.err, kBanner + kReading + c.err);
    EXPECT_EQ(run.status, 1);
    Files after = files;
    after.insert(c.written.begin(), c.written.end());
    EXPECT_EQ(run.files, after);
  }
}

}  // namespace
