// The commands b, a and m from end to end: which words of a TeX text are listed,
// where marks land, the names of the files read and written, and what every
// failure leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_zorven.h"
#include "tool_texts.h"

namespace {

// Turns short rows of arguments and starting files into whole runs of the tool and compares the
// error text, the exit status and the files left behind. Small builders fill in what a group of
// rows shares, such as the banner, the list file and the closing message, so a row states just
// what is special about it. The rows then go to expect_program_cases in one table. Where the order
// of the arguments or an already edited list matters, run_zorven is called directly and its result
// is checked by hand. Expected files are given as a complete map, so a changed source or a stray
// output counts as a failure too.
const std::string kSameFile =
    "!!! ERROR: Input and output file names can't have the same extensions.\n"
    "            Use option -o.\n";

// A word of `length` letters that is no run of one repeated letter.
std::string long_word(std::size_t length) {
  // The letters run through the alphabet again and again, so 28 letters give a to z and then ab.
  // Here c is followed by d at most, so the Czech digraph ch cannot arise and the word keeps one
  // unit per byte.
  std::string word;
  for (std::size_t i = 0; i < length; ++i) word += static_cast<char>('a' + i % 26);
  return word;
}

// Lines of running text without a listed word, `bytes` long in all.
std::string filler(std::size_t bytes) {
  // Whole lines of 28 bytes are added until the size is reached, so the result ends with a
  // complete line and can run past the number asked for: 5000 gives 179 lines, 5012 bytes.
  std::string text;
  while (text.size() < bytes) text += "Lorem ipsum dolor sit amet.\n";
  return text;
}

// ---------------------------------------------------------------------------
// Building the list

// `SWITCHES b book t` over t.TEX holding `tex`: the list of `entries` and nothing else.
ProgramCase listed(const char* name, std::vector<std::string> switches, const std::string& tex,
                   const std::string& entries) {
  // The vector is the function's own copy, so it can be extended here. The switches must stay in
  // front of the command letter: {"-e"} becomes -e b book t.
  switches.insert(switches.end(), {"b", "book", "t"});
  // The source file appears both before and after the run, so a run that altered t.TEX would fail
  // the row just as a wrong list would.
  return {name, switches, {{"t.TEX", tex}}, {}, kBanner + adding("t.TEX") + kWriting + kFinished, 0,
          Files{{"book.LW", written_list(entries)}, {"t.TEX", tex}}};
}

// Each row settles one splitting or ordering rule. A percent sign normally opens a comment, as in
// 50%off, but directly behind a control word it does not: \foo%bar still lists bar, and \foo\baz
// lists baz. Under Czech rules \xA9 is a letter and sorts before t; with -e it splits the word,
// which leaves tiska and eka. The literal "\xA9" "eka" is written in two pieces because e is a
// hexadecimal digit and would otherwise be taken into the escape.
TEST(CommandBuild, ListsTheWordsOfTheRunningText) {
  // The word stands twice in the input and once in the expected list, so a word cut into pieces
  // would show up as wrong entries.
  const std::string huge = long_word(10000);
  expect_program_cases({
      listed("no word at all", {}, "123 -- \\\\ % words only here\n", ""),
      listed("comment words are passed over", {}, "alpha % beta\ngamma\n", "alpha   \ngamma   \n"),
      listed("percent after digits opens a comment", {}, "50%off\nend\n", "end   \n"),
      listed("control word names are passed over", {}, "\\emph{alpha} \\index beta \\section*{gamma}\n",
       "alpha   \nbeta   \ngamma   \n"),
      listed("letters behind a control word's end are running text", {}, "\\foo%bar \\foo\\baz x\n",
       "bar   \nbaz   \nx   \n"),
      listed("a repeated word is one entry, lower case first", {}, "Word word word Word\n", "word   \nWord   \n"),
      listed("the variant met first stays", {}, "CHrom Chrom chrom\n", "chrom   \nCHrom   \n"),
      listed("digits and apostrophes split words", {}, "abc123def don't\n", "abc   \ndef   \ndon   \nt   \n"),
      listed("Czech words are whole", {}, "tiska\xA9 \xA9" "eka\n", "\xA9" "eka   \ntiska\xA9   \n"),
      listed("English rules split at accented bytes", {"-e"}, "tiska\xA9 \xA9" "eka\n", "eka   \ntiska   \n"),
      listed("English order is byte order", {"-e"}, "zebra Adam\n", "Adam   \nzebra   \n"),
      listed("a word of 10,000 letters is one word", {}, huge + " " + huge + "\n", huge + "   \n"),
  });
}

TEST(CommandBuild, ReadsTheFilesInCommandLineOrder) {
  // The first variant met stays: 'CHrom' of t1 wins over 'Chrom' of t2.
  const Files files = {{"t1.TEX", "CHrom beta\n"}, {"t2.tex", "Chrom alpha\n"}, {"t3.x", "gamma\n"}};
  // The three spellings cover the naming rule for sources: t1 has no extension and is read as
  // t1.TEX, while t2.tex and t3.x are read as typed.
  RunResult run = run_zorven({"b", "book", "t1", "t2.tex", "t3.x"}, files);
  EXPECT_EQ(run.err, kBanner + adding("t1.TEX") + adding("t2.tex") + adding("t3.x") + kWriting + kFinished);
  EXPECT_EQ(run.status, 0);
  // Starting from the input files and adding just the list makes the comparison below reject any
  // other new or changed file.
  Files after = files;
  after["book.LW"] = written_list("alpha   \nbeta   \ngamma   \nCHrom   \n");
  EXPECT_EQ(run.files, after);

  // With t2.tex first, Chrom is met before CHrom and is the spelling kept. The third file is not
  // named this time, so gamma must be missing from the list.
  RunResult reversed = run_zorven({"b", "book", "t2.tex", "t1"}, files);
  EXPECT_EQ(reversed.files["book.LW"], written_list("alpha   \nbeta   \nChrom   \n"));
}

// The list is read before the sources, as the order of the messages shows, so its entries count as
// met first. CHrom in the text equals the stored Chrom under Czech rules and adds nothing, zeta is
// already there, and just alpha and Beta are new. Capitals sort behind all small letters, which
// puts Beta and Chrom after zeta.
TEST(CommandAdd, KeepsTheListedEntriesAsTheyAre) {
  // 'CHrom' is listed as 'Chrom' with a form; neither is changed by the text.
  const Files files = {{"book.LW", "% edited by hand\nChrom   chromium\nzeta\n"},
                       {"t.TEX", "CHrom alpha zeta Beta\n"}};
  RunResult run = run_zorven({"a", "book", "t"}, files);
  EXPECT_EQ(run.err, kBanner + kReading + adding("t.TEX") + kWriting + kFinished);
  EXPECT_EQ(run.status, 0);
  // The backup must hold the old list byte for byte, hand-written comment line included, while the
  // new list is in sorted order with the form chromium still attached to its key.
  EXPECT_EQ(run.files, (Files{{"book.LW", written_list("alpha   \nzeta   \nBeta   \nChrom   chromium\n")},
                              {"book.LW~", files.at("book.LW")},
                              {"t.TEX", files.at("t.TEX")}}));
}

// A failed run: `err` after the banner, status 1, and every file as it was.
ProgramCase failed(const char* name, std::vector<std::string> args, const Files& files, const std::string& err) {
  // The same map serves as the state before and after the run, so a list, a backup or a partial
  // file left by the failed command makes the row fail.
  return {name, std::move(args), files, {}, kBanner + err, 1, files};
}

// In three rows t1 is already reported when the run fails, and its word beta must still reach no
// list. The path t1.TEX/x makes t1.TEX a directory: opening it succeeds, so the adding message
// appears, and the error comes with the first read. The long name is 76 letters plus .tex, 80
// characters, and is refused before any file is reported.
TEST(CommandBuild, FailuresWriteNoList) {
  // The comment line and the form Alpha make this text differ from a plain sorted list, so a
  // rewrite of the file could not go unnoticed.
  const std::string old_list = "% edited by hand\nalpha   Alpha\n";
  expect_program_cases({
      failed("build: a missing second file", {"b", "book", "t1", "missing"}, {{"t1.TEX", "beta\n"}},
       adding("t1.TEX") + "!!! ERROR: Can't open TeX source file missing.TEX for reading.\n"),
      failed("add: a missing file keeps the old list", {"a", "book", "t1", "missing.tex"},
       {{"book.LW", old_list}, {"t1.TEX", "beta\n"}},
       kReading + adding("t1.TEX") + "!!! ERROR: Can't open TeX source file missing.tex for reading.\n"),
      failed("build: a directory as TeX file", {"b", "book", "t1"}, {{"t1.TEX/x", "beta\n"}},
       adding("t1.TEX") + "!!! ERROR: Can't read from input file.\n"),
      failed("a name of 80 characters", {"b", "book", std::string(76, 'n') + ".tex"}, {},
       "!!! ERROR: File name too long.\n"),
  });
}

// ---------------------------------------------------------------------------
// Marking

// `SWITCHES m book t` with the list `lw` over t.TEX holding `tex`: t.new holds
// `marked` (bytes as stored) and nothing else is written.
ProgramCase marked(const char* name, std::vector<std::string> switches, const std::string& lw,
                   const std::string& tex, const std::string& marked) {
  switches.insert(switches.end(), {"m", "book", "t"});
  // The expected marked text is compared as raw bytes. Rows whose input has bare line feeds pass
  // it through dos(); the row with CR LF input spells the line ends out, and the row without a
  // final line end needs neither.
  return {name, switches, {{"book.LW", lw}, {"t.TEX", tex}}, {},
          kBanner + kReading + processing("t.TEX", "t.new") + kFinished, 0,
          Files{{"book.LW", lw}, {"t.TEX", tex}, {"t.new", marked}}};
}

// A mark repeats the stored form, or the stored key if there is no form, and leaves the spelling
// of the text alone: CHrom with the listed Chrom becomes CHrom\index{Chrom}. The argument of an
// existing \index is running text, so marking an already marked file nests a second mark inside
// the first. The -c switch replaces the name between the backslash and the brace, and an empty one
// leaves \{word}.
TEST(CommandMark, MarksLandBehindListedWords) {
  const std::string huge = long_word(10000);
  expect_program_cases({
      marked("no listed word: a copy in text mode", {}, "word\n", "a\tb\\x{y} % word\n\x01\xFF.\n",
       dos("a\tb\\x{y} % word\n\x01\xFF.\n")),
      marked("a listed word", {}, "word\n", "a word here\n", dos("a word\\index{word} here\n")),
      marked("every occurrence", {}, "word\n", "word,word\nword\n",
       dos("word\\index{word},word\\index{word}\nword\\index{word}\n")),
      marked("the index form", {}, "words word\n", "two words\n", dos("two words\\index{word}\n")),
      marked("a form holding TeX", {}, "word \\emph{W}\n", "word\n", dos("word\\index{\\emph{W}}\n")),
      marked("the stored key for an equal variant", {}, "Chrom\n", "CHrom\n", dos("CHrom\\index{Chrom}\n")),
      marked("English rules tell the variants apart", {"-e"}, "Chrom\n", "CHrom Chrom\n",
       dos("CHrom Chrom\\index{Chrom}\n")),
      marked("not in comments or control words", {}, "word\nindex\nemph\n", "\\emph x % word\n\\index y\n",
       dos("\\emph x % word\n\\index y\n")),
      marked("inside existing marks", {}, "word\n", "\\index{word}\n", dos("\\index{word\\index{word}}\n")),
      marked("letters behind a control word's end are running text", {}, "word\n", "\\foo%word\n",
       dos("\\foo%word\\index{word}\n")),
      marked("Czech rules: an accented letter continues the word", {}, "word\n", "word\xA0x\n", dos("word\xA0x\n")),
      marked("English rules: marked before an accented byte", {"-e"}, "word\n", "word\xA0x\n",
       dos("word\\index{word}\xA0x\n")),
      marked("a changed command", {"-cemph"}, "word\n", "word\n", dos("word\\emph{word}\n")),
      marked("an empty command", {"-c"}, "word\n", "word\n", dos("word\\{word}\n")),
      marked("a word at the very end", {}, "word\n", "a word", "a word\\index{word}"),
      marked("CR LF in, CR LF out", {}, "word\n", "word\r\nx\r\n", "word\\index{word}\r\nx\r\n"),
      marked("a word of 10,000 letters", {}, huge + "\n", huge + ".\n", dos(huge + "\\index{" + huge + "}.\n")),
  });
}

// A run of `m` with the list "word" besides `files` whose every input is "word":
// each input of `steps` processed into its output in turn.
ProgramCase named(const char* name, std::vector<std::string> args, Files files,
                  const std::vector<std::pair<std::string, std::string>>& steps) {
  // One expected text is enough for all the steps, because the rows give every input the same
  // content.
  const std::string marked = dos("word\\index{word}\n");
  // The list has to be added before the map is copied, so that it is also expected unchanged after
  // the run.
  files["book.LW"] = "word\n";
  std::string err = kBanner + kReading;
  Files after = files;
  for (const auto& [input, output] : steps) {
    err += processing(input, output);
    // Assignment replaces the content of an output that already existed. In the row with 5012
    // bytes of old text, the short new text must be all that remains.
    after[output] = marked;
  }
  return {name, std::move(args), files, {}, err + kFinished, 0, after};
}

// The output takes the input's name with its last extension replaced by new, or by the text after
// -o exactly as typed: a.tex.bak gives a.tex.new. The pair x.CH and x.Ch is accepted here because
// -e compares bytes; the same pair is refused under Czech rules in a later table.
TEST(CommandMark, NamesOfTheFilesReadAndWritten) {
  const std::string text = "word\n";
  expect_program_cases({
      named("no extension: TEX read, new written", {"m", "book", "chap1"}, {{"chap1.TEX", text}},
       {{"chap1.TEX", "chap1.new"}}),
      named("an extension is replaced", {"m", "book", "chap1.tex"}, {{"chap1.tex", text}},
       {{"chap1.tex", "chap1.new"}}),
      named("an old marked file is emptied", {"m", "book", "chap1"},
       {{"chap1.TEX", text}, {"chap1.new", filler(5000)}}, {{"chap1.TEX", "chap1.new"}}),
      named("the last extension only", {"m", "book", "a.tex.bak"}, {{"a.tex.bak", text}},
       {{"a.tex.bak", "a.tex.new"}}),
      named("-o as typed", {"-oBAK", "m", "book", "chap1"}, {{"chap1.TEX", text}}, {{"chap1.TEX", "chap1.BAK"}}),
      named("-o of another case under English rules", {"-e", "-oCh", "m", "book", "x.CH"}, {{"x.CH", text}},
       {{"x.CH", "x.Ch"}}),
      named("several files in order", {"m", "book", "t2", "t1.tex"}, {{"t1.tex", text}, {"t2.TEX", text}},
       {{"t2.TEX", "t2.new"}, {"t1.tex", "t1.new"}}),
  });
}

// A failing run of `m` with the list "word" besides `files`: `err` after the list's
// message, status 1, and the files `written` made besides the old ones.
ProgramCase failing(const char* name, std::vector<std::string> args, Files files, const RunOptions& options,
                    const std::string& err, const Files& written) {
  files["book.LW"] = "word\n";
  Files after = files;
  // Inserting a range into a map leaves keys that are already present untouched. The parameter can
  // therefore add expected files but never change what an old file must contain.
  after.insert(written.begin(), written.end());
  return {name, std::move(args), files, options, kBanner + kReading + err, 1, after};
}

// A run of `m` with the list "word" besides `files` that the same-file test stops
// after the messages `before`, with the regular files `made` there afterwards.
ProgramCase refused(const char* name, std::vector<std::string> args, Files files, const std::string& prepare,
                    const std::string& before, const Files& made) {
  // The text in prepare is a shell command, such as ln, that sets up what a map of regular files
  // cannot express. The same-file error comes last because the run ends there.
  return failing(name, std::move(args), std::move(files), preparing(prepare), before + kSameFile, made);
}

// The TeX source is never opened for writing: the run stops before any file is
// opened, and every file is as it was.
TEST(CommandMark, RefusesToWriteOverItsInput) {
  const std::string text = "word\n";
  const std::string marked = dos("word\\index{word}\n");
  // Equal names are refused, and so are different names that lead to one file, as the two link
  // rows show. A hard link counts as a regular file and is expected afterwards, a symbolic link is
  // not. For missing.new the same-file error wins over the one for a missing file, so the names
  // are compared before anything is opened. Under Czech rules CH and Ch are one letter, which
  // makes x.CH and x.Ch equal.
  expect_program_cases({
      refused("input with the output extension", {"m", "book", "chap1.new"}, {{"chap1.new", text}}, "", "", {}),
      refused("-o set to the input's extension", {"-oTEX", "m", "book", "chap1.TEX"}, {{"chap1.TEX", text}}, "", "",
       {}),
      refused("-o set to the extension given by default", {"-oTEX", "m", "book", "chap1"}, {{"chap1.TEX", text}},
       "", "", {}),
      refused("names equal by the Czech comparison", {"-oCh", "m", "book", "x.CH"}, {{"x.CH", text}}, "", "", {}),
      refused("a hard link", {"m", "book", "chap1"}, {{"chap1.TEX", text}}, "ln chap1.TEX chap1.new", "",
       {{"chap1.new", text}}),
      refused("a symbolic link", {"m", "book", "chap1"}, {{"chap1.TEX", text}}, "ln -s chap1.TEX chap1.new", "", {}),
      refused("checked before the input is opened", {"m", "book", "missing.new"}, {}, "", "", {}),
      refused("after earlier files were marked", {"m", "book", "t1", "chap1.new"},
       {{"t1.TEX", text}, {"chap1.new", text}}, "", processing("t1.TEX", "t1.new"), {{"t1.new", marked}}),
  });
}

TEST(CommandMark, FailuresLeaveEarlierFilesComplete) {
  const std::string text = "a word\n";
  const std::string marked = dos("a word\\index{word}\n");
  // With 200,009 bytes this input is far beyond the limit of 1000 set below, so the failure comes
  // in the middle of the writing and not at the closing.
  const std::string big = "word\n" + filler(200000);
  // The processing message appears once both files are open, so the rows with a missing input or
  // an unusable output name lack it. A limit of 5 bytes is passed by the one short line too, but
  // there the error surfaces at the closing. The limit counts over the whole run: the size of the
  // first output plus 100 lets t1.new through complete and stops inside the second file. In each
  // failing step no partial output may remain, and an older marked file must survive.
  expect_program_cases({
      failing("a missing input: no output, no processing message", {"m", "book", "chap1"}, {}, {},
       "!!! ERROR: Can't open TeX source file chap1.TEX for reading.\n", {}),
      failing("a missing second input", {"m", "book", "t1", "missing2"}, {{"t1.TEX", text}}, {},
       processing("t1.TEX", "t1.new") + "!!! ERROR: Can't open TeX source file missing2.TEX for reading.\n",
       {{"t1.new", marked}}),
      failing("the output name is a directory", {"m", "book", "chap1"}, {{"chap1.TEX", text}},
       preparing("mkdir chap1.new"), "!!! ERROR: Can't open output file chap1.new for writing.\n", {}),
      failing("a write fails part way: no partial file", {"m", "book", "chap1"}, {{"chap1.TEX", big}},
       with_hook("ZORVEN_FAIL_WRITE_AFTER=1000"),
       processing("chap1.TEX", "chap1.new") + "!!! ERROR: Can't write to output file.\n", {}),
      failing("a write fails part way: the old marked file stays", {"m", "book", "chap1"},
       {{"chap1.TEX", big}, {"chap1.new", marked}}, with_hook("ZORVEN_FAIL_WRITE_AFTER=1000"),
       processing("chap1.TEX", "chap1.new") + "!!! ERROR: Can't write to output file.\n", {}),
      failing("a write fails at the closing", {"m", "book", "chap1"}, {{"chap1.TEX", text}},
       with_hook("ZORVEN_FAIL_WRITE_AFTER=5"),
       processing("chap1.TEX", "chap1.new") + "!!! ERROR: Can't close output file chap1.new\n", {}),
      failing("a write fails in the second file", {"m", "book", "t1", "chap1"},
       {{"t1.TEX", text}, {"chap1.TEX", big}},
       with_hook("ZORVEN_FAIL_WRITE_AFTER=" + std::to_string(marked.size() + 100)),
       processing("t1.TEX", "t1.new") + processing("chap1.TEX", "chap1.new") +
           "!!! ERROR: Can't write to output file.\n",
       {{"t1.new", marked}}),
      failing("the input is a directory: no marked file", {"m", "book", "chap1"}, {{"chap1.TEX/x", text}}, {},
       processing("chap1.TEX", "chap1.new") + "!!! ERROR: Can't read from input file.\n", {}),
      failing("a name of 80 characters", {"m", "book", "t1", std::string(76, 'n') + ".tex"}, {{"t1.TEX", text}}, {},
       processing("t1.TEX", "t1.new") + "!!! ERROR: File name too long.\n", {{"t1.new", marked}}),
  });
}

}  // namespace
