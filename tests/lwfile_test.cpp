// The LW file as authors edit it: what the commands a and m read from hand-written
// lines, the list written back, and what the file looks like after every failure.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run_zorven.h"
#include "tool_texts.h"

namespace {

namespace fs = std::filesystem;

const std::string kDuplicates = "Ignoring duplicated entries in LW file.\n";

// A word of `length` letters that is no run of one repeated letter.
std::string long_word(std::size_t length) {
  std::string word;
  for (std::size_t i = 0; i < length; ++i) word += static_cast<char>('a' + i % 26);
  return word;
}

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// `SWITCHES a book e` over the list `lw` and an empty e.TEX: the notice of duplicates
// when `duplicates`, the `warnings` after it, and the list of `entries` written back
// beside the old list kept, and nothing else.
ProgramCase loaded(const char* name, std::vector<std::string> switches, const std::string& lw,
                   const std::string& entries, bool duplicates, const std::string& warnings = "") {
  switches.insert(switches.end(), {"a", "book", "e"});
  return {name, switches, {{"book.LW", lw}, {"e.TEX", ""}}, {},
          kBanner + kReading + (duplicates ? kDuplicates : "") + warnings +
              "Adding words from file e.TEX to the list.\n" + kWriting + kFinished,
          0, Files{{"book.LW", written_list(entries)}, {"book.LW~", lw}, {"e.TEX", ""}}};
}

// Each hand-written file is loaded by `a` with an empty TeX file, so the list that
// comes back is exactly the list that was read.
TEST(LwFile, HandWrittenLinesGiveTheseEntries) {
  const std::string key150 = long_word(150);
  expect_program_cases({
      loaded("the tool's own file", {}, written_list("alpha   A\nbeta   \n"), "alpha   A\nbeta   \n", false),
      loaded("comment lines, also after blanks", {}, "% note\n   % indented note\nword\n", "word   \n", false),
      loaded("leading blanks are skipped", {}, "    word   form\n", "word   form\n", false),
      loaded("a tab at the start gives no entry", {}, "\tword\nother\n", "other   \n", false,
       "Warning: book.LW: 1 line holds letters but gives no entry (the first is line 1).\n"),
      loaded("a percent after the key is the form", {}, "word % note\n", "word   %\n", false),
      loaded("an apostrophe ends the key, the token's rest is skipped", {}, "don't care\n", "don   care\n",
       false),
      loaded("a digit ends the key too", {}, "abc123 form\n", "abc   form\n", false),
      loaded("a tab ends the key's token and is no blank", {}, "word\tform\n", "word   \n", false,
       "Warning: book.LW: 1 index form follows a tab and was not read (the first is line 1).\n"),
      loaded("only the first token after the key counts", {}, "words word other\n", "words   word\n", false),
      loaded("many blanks before the form", {}, "word        form\n", "word   form\n", false),
      loaded("the form may hold TeX", {}, "word \\emph{Word}\n", "word   \\emph{Word}\n", false),
      loaded("empty, blank, digit and backslash lines give nothing", {}, "\n   \n2024 year\n\\relax\nword\n",
       "word   \n", false,
       "Warning: book.LW: 2 lines hold letters but give no entry (the first is line 3).\n"),
      loaded("the first of duplicated keys stays, one notice", {},
       "word first\nword second\nother\nword third\nother x\n", "other   \nword   first\n", true),
      loaded("keys equal by the Czech comparison are duplicates", {}, "Chrom a\nCHrom b\n", "Chrom   a\n", true),
      loaded("a CR LF file", {}, "beta\r\nalpha   A\r\n", "alpha   A\nbeta   \n", false),
      loaded("an LF file reads alike", {}, "beta\nalpha   A\n", "alpha   A\nbeta   \n", false),
      loaded("a last line without a line feed", {}, "beta\nalpha", "alpha   \nbeta   \n", false),
      loaded("a last line with a form and no line feed", {}, "alpha   form", "alpha   form\n", false),
      loaded("any order is sorted, lower case before capitals", {}, "Adam\nzebra\nihned\nchata\nhrad\n",
       "hrad   \nchata   \nihned   \nzebra   \nAdam   \n", false),
      loaded("Czech letters belong to the key, after their base letter", {},
       "tiska\xA9   printer\nsova\n\xA9" "eka\nruka\n",
       "ruka   \n\xA9" "eka   \nsova   \ntiska\xA9   printer\n", false),
      loaded("a key of 150 letters is one key", {}, "short\n" + key150 + "   \n", key150 + "   \nshort   \n",
       false),
      loaded("English rules: a key stops at the first non-ASCII byte", {"-e"}, "tiska\xA9   printer\n",
       "tiska   printer\n", false),
      loaded("English rules: a key cannot begin with one", {"-e"}, "\xA9" "eka\nword\n", "word   \n", false,
       "Warning: book.LW: 1 line holds letters but gives no entry (the first is line 1).\n"),
      loaded("English rules: shortened keys become duplicates", {"-e"}, "p\xA0n   lord\np\xA0ni   lords\n",
       "p   lord\n", true),
  });
}

// `ARGS book e` with `files` and e.TEX: the `warnings` follow the reading line, and
// the run ends as ever.
ProgramCase warning(const char* name, std::vector<std::string> args, Files files, const std::string& warnings) {
  const bool marking = args.back() == "m";
  const bool seen = args[0] == "-k";
  args.insert(args.end(), {"book", "e"});
  files["e.TEX"] = "a word\n";
  const std::string tail = (marking ? processing("e.TEX", "e.new") : adding("e.TEX")) + (marking ? "" : kWriting) +
                           (seen ? "Writing words seen to file book.LW.seen\n" : "") + kFinished;
  return {name, std::move(args), std::move(files), {}, {}, 0, {}, "", {}, {},
          [warnings, tail](const RunResult& run) {
            EXPECT_EQ(run.err.substr(0, kBanner.size() + kReading.size() + warnings.size()),
                      kBanner + kReading + warnings);
            EXPECT_TRUE(ends_with(run.err, tail)) << run.err;
          }};
}

// After reading the list, a and m tell of the lines the author typed whose words the
// reader passes over; the run goes on as before.
TEST(LwFile, WarnsOfWhatTheReaderPassesOver) {
  const std::string typed = "word\n\tindented\nkey\tform\n\tmore\nother  \t form\n";
  const std::string both =
      "Warning: book.LW: 2 lines hold letters but give no entry (the first is line 2).\n"
      "Warning: book.LW: 2 index forms follow a tab and were not read (the first is line 3).\n";
  expect_program_cases({
      warning("a: tab-indented entries and forms behind a tab, with their first lines", {"a"},
       {{"book.LW", typed}}, both),
      warning("m: the same", {"m"}, {{"book.LW", typed}}, both),
      warning("one of each", {"a"}, {{"book.LW", "x\n-- dash\nkey \tform\n"}},
       "Warning: book.LW: 1 line holds letters but gives no entry (the first is line 2).\n"
       "Warning: book.LW: 1 index form follows a tab and was not read (the first is line 3).\n"),
      warning("no letters, a comment behind a tab, a tab ending the line: nothing to tell", {"a"},
       {{"book.LW", "\t% note\n \t  % note\n\t\n 123 ()\nword\t\nkey form\tmore\n"}}, ""),
      warning("-u: a UTF-8 letter after a tab", {"-u", "a"}, {{"book.LW", "\t\xC5\x99" "eka\n"}},
       "Warning: book.LW: 1 line holds letters but gives no entry (the first is line 1).\n"),
      warning("after the notice of duplicates and the text-mode warning", {"a"},
       {{"book.LW", "b\na\rc\n\tx\nb\n"}},
       kDuplicates + "Warning: book.LW: 1 carriage returns without a line feed were dropped.\n"
                     "Warning: book.LW: 1 line holds letters but gives no entry (the first is line 3).\n"),
      warning("the seen file is not told of", {"-k", "a"},
       {{"book.LW", "word\n"}, {"book.LW.seen", "\tzeta\nkey\tform\n"}},
       "Reading words seen before from file book.LW.seen\n"),
  });
}

// `m book t.tex` with the list `lw` over `tex`: t.new holds `marked` (plain line
// feeds), and the list is never written.
ProgramCase marking(const char* name, const std::string& lw, const std::string& tex, const std::string& marked) {
  return {name, {"m", "book", "t.tex"}, {{"book.LW", lw}, {"t.tex", tex}}, {}, {}, 0, {}, "",
          {{"t.new", dos(marked)}, {"book.LW", lw}}};
}

// The entries read by `m` show in the marks: the form as it stands, else the key.
TEST(LwFile, MarkUsesTheEntriesRead) {
  expect_program_cases({
      marking("a percent form", "word % note\n", "word\n", "word\\index{%}\n"),
      marking("the key before an apostrophe", "don't care\n", "don't\n", "don\\index{care}'t\n"),
      marking("a tab leaves no form", "word\tform\n", "word\n", "word\\index{word}\n"),
      marking("the first duplicate's form", "word first\nword second\n", "word\n", "word\\index{first}\n"),
      marking("a last line without a line feed", "alpha\nword form", "word alpha\n",
       "word\\index{form} alpha\\index{alpha}\n"),
      marking("comment lines list nothing", "% word\n  %alpha\n", "word alpha\n", "word alpha\n"),
  });
}

TEST(LwFile, LongKeyWrittenByBuildIsMarkedWhole) {
  const std::string word = long_word(150);
  RunResult build = run_zorven({"b", "book", "t.tex"}, {{"t.tex", word + "\n"}});
  ASSERT_EQ(build.status, 0) << build.err;
  ASSERT_EQ(build.files["book.LW"], written_list(word + "   \n"));

  RunResult mark =
      run_zorven({"m", "book", "t.tex"}, {{"book.LW", build.files["book.LW"]}, {"t.tex", word + "\n"}});
  EXPECT_EQ(mark.err, kBanner + kReading + "Processing file t.tex\n    and writing results into t.new\n" +
                          kFinished)
      << "read back as one key: no duplicate";
  EXPECT_EQ(mark.files["t.new"], dos(word + "\\index{" + word + "}\n"));
}

// `a book t` with `list` over `tex`: no duplicates, and the list written back as it was.
ProgramCase unchanged(const char* name, const std::string& list, const std::string& tex) {
  return {name, {"a", "book", "t"}, {{"book.LW", list}, {"t.TEX", tex}}, {}, {}, 0, {}, "",
          {{"book.LW", list}}, {},
          [](const RunResult& run) { EXPECT_EQ(run.err.find(kDuplicates), std::string::npos); }};
}

// A list the tool wrote, loaded by `a` with nothing new to add, is written back
// byte for byte.
TEST(LwFile, AddWithoutNewWordsGivesTheSameBytes) {
  const std::string text =
      "Zde je \\emph{text} s~\\v{c}\xA0rkou. Adam, zebra; chata, hrad, ihned.\n"
      "% tohle ne\n" + long_word(120) + " tiska\xA9 Chrom CHrom\n";
  RunResult build = run_zorven({"b", "book", "t"}, {{"t.TEX", text}});
  ASSERT_EQ(build.status, 0) << build.err;

  expect_program_cases({
      unchanged("a list built from a text, with the same text", build.files["book.LW"], text),
      unchanged("a list with forms, with an empty text", written_list("alpha   Alpha\nbeta   \\emph{b}\n"), ""),
      unchanged("an empty list", written_list(""), ""),
  });
}

// A list that cannot be read, beside t.TEX: `err` after the banner, status 1, and
// nothing written.
ProgramCase unread(const char* name, std::vector<std::string> args, const std::string& prepare,
                   const std::string& err) {
  return {name, std::move(args), {{"t.TEX", "word\n"}}, preparing(prepare), kBanner + err, 1,
          Files{{"t.TEX", "word\n"}}};
}

TEST(LwFile, ReadFailures) {
  const std::string open_failed = "!!! ERROR: Can't open LW file ";
  expect_program_cases({
      unread("add: missing file, extension added", {"a", "book", "t"}, "",
       open_failed + "book.LW for reading.\n"),
      unread("mark: missing file", {"m", "book", "t"}, "", open_failed + "book.LW for reading.\n"),
      unread("a name with an extension keeps it", {"a", "book.lst", "t"}, "",
       open_failed + "book.lst for reading.\n"),
      unread("a lower-case extension is not changed", {"m", "book.lw", "t"}, "",
       open_failed + "book.lw for reading.\n"),
      unread("add: a directory", {"a", "book", "t"}, "mkdir book.LW",
       kReading + "!!! ERROR: Can't read from input file.\n"),
      unread("mark: a directory", {"m", "book", "t"}, "mkdir book.LW",
       kReading + "!!! ERROR: Can't read from input file.\n"),
  });
}

// A run whose list cannot be written: standard error ends with `err` and never says
// the run finished, status 1, and every file as it was.
ProgramCase unwritten(const char* name, std::vector<std::string> args, const Files& files, const RunOptions& options,
                      const std::string& err) {
  return {name, std::move(args), files, options, {}, 1, files, "", {}, {},
          [err](const RunResult& run) {
            EXPECT_TRUE(ends_with(run.err, err)) << run.err;
            EXPECT_EQ(run.err.find(kFinished), std::string::npos);
          }};
}

// Writing replaces the list only when the whole new list was stored: every failure
// leaves the old file as it was and no temporary file beside it.
TEST(LwFile, WriteFailuresKeepTheOldList) {
  const std::string old_list = "% my own notes\nalpha   Alpha\n";
  const std::string tex = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda\n";
  expect_program_cases({
      unwritten("the write fails part way", {"a", "book", "t"}, {{"book.LW", old_list}, {"t.TEX", tex}},
       with_hook("ZORVEN_FAIL_WRITE_AFTER=40"), kWriting + "!!! ERROR: Can't close LW file book.LW\n"),
      unwritten("nothing can be written", {"b", "book", "t"}, {{"book.LW", old_list}, {"t.TEX", tex}},
       with_hook("ZORVEN_FAIL_WRITE_AFTER=0"), kWriting + "!!! ERROR: Can't close LW file book.LW\n"),
      unwritten("a name with an extension keeps it", {"b", "list.x", "t"}, {{"list.x", old_list}, {"t.TEX", tex}},
       with_hook("ZORVEN_FAIL_WRITE_AFTER=40"),
       "Writing list of words to file list.x\n!!! ERROR: Can't close LW file list.x\n"),
      unwritten("the list's name is a directory", {"b", "book", "t"}, {{"t.TEX", tex}}, preparing("mkdir book.LW"),
       "Adding words from file t.TEX to the list.\n!!! ERROR: Can't open LW file book.LW for writing.\n"),
  });
}

// `COMMAND sub/book t` in a directory sub that may not be written, run as `user`
// (empty: the tests' own): the list cannot be opened, and every file is as it was.
ProgramCase in_unwritable(const char* name, const char* command, const Files& files, const std::string& user) {
  RunOptions options = preparing("mkdir -p sub && chmod a-w sub");
  options.user = user;
  return {name, {command, "sub/book", "t"}, files, options, {}, 1, files, "",
          {}, {}, err_ends_with("!!! ERROR: Can't open LW file sub/book.LW for writing.\n")};
}

TEST(LwFile, UnwritableDirectoryKeepsTheOldList) {
  // The superuser writes into any directory: as root the tool runs as nobody.
  std::string user;
  if (geteuid() == 0) {
    if (!can_run_as("nobody")) GTEST_SKIP() << "the superuser writes into any directory, and there is no user nobody";
    user = "nobody";
  }
  const std::string old_list = "alpha\n";
  expect_program_cases({
      in_unwritable("a new list", "b", {{"t.TEX", "word\n"}}, user),
      in_unwritable("an existing list", "a", {{"sub/book.LW", old_list}, {"t.TEX", "word\n"}}, user),
  });
}

// `COMMAND book t` with t.TEX "beta" besides `files`, the links made by `prepare`:
// every regular file afterwards is `after` besides t.TEX.
ProgramCase through_link(const char* name, const char* command, Files files, const std::string& prepare,
                         Files after) {
  files["t.TEX"] = "beta\n";
  after["t.TEX"] = "beta\n";
  return {name, {command, "book", "t"}, std::move(files), preparing(prepare), {}, 0, std::move(after), "", {}, {},
          err_ends_with(kWriting + kFinished)};
}

// Through symbolic links the file linked to is replaced; the links are not.
TEST(LwFile, SymbolicLinkedListIsWrittenThroughTheLink) {
  const std::string old_list = "alpha   Alpha\n";
  const std::string new_list = written_list("alpha   Alpha\nbeta   \n");
  expect_program_cases({
      through_link("a link beside", "a", {{"real.LW", old_list}}, "ln -s real.LW book.LW",
       {{"real.LW", new_list}, {"book.LW~", old_list}}),
      through_link("a link into a directory", "a", {{"lists/real.LW", old_list}}, "ln -s lists/real.LW book.LW",
       {{"lists/real.LW", new_list}, {"book.LW~", old_list}}),
      through_link("a link to a link", "a", {{"lists/real.LW", old_list}},
       "ln -s real.LW lists/link.LW && ln -s lists/link.LW book.LW",
       {{"lists/real.LW", new_list}, {"book.LW~", old_list}}),
      through_link("a link to a missing file", "b", {}, "ln -s fresh.LW book.LW",
       {{"fresh.LW", written_list("beta   \n")}}),
  });
}

// What the shared runner cannot show once it has removed its directory: the mode
// of the replaced file and the link itself. This directory is the test's own, and
// the tool is the one built beside this test program.
class OwnDirectory {
 public:
  OwnDirectory() {
    std::string pattern = (fs::temp_directory_path() / "zorven-own-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~OwnDirectory() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  OwnDirectory(const OwnDirectory&) = delete;
  OwnDirectory& operator=(const OwnDirectory&) = delete;

  const fs::path& path() const { return path_; }

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // The exit status of the tool run here with `args` (plain words only).
  int zorven(const std::string& args) const {
    const fs::path tool = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "zorven";
    std::string command = "cd '" + path_.string() + "' && '" + tool.string() + "' " + args + " 2>/dev/null";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  fs::path path_;
};

TEST(LwFile, ReplacedListKeepsItsModeAndItsLink) {
  for (fs::perms mode : {fs::perms(0640), fs::perms(0604), fs::perms(0600)}) {
    SCOPED_TRACE(static_cast<int>(mode));
    OwnDirectory dir;
    ASSERT_FALSE(dir.path().empty());
    dir.write("real.LW", "alpha\n");
    dir.write("t.TEX", "beta\n");
    fs::permissions(dir.path() / "real.LW", mode);
    fs::create_symlink("real.LW", dir.path() / "book.LW");

    ASSERT_EQ(dir.zorven("a book t"), 0);
    EXPECT_EQ(dir.read("real.LW"), written_list("alpha   \nbeta   \n"));
    EXPECT_EQ(fs::status(dir.path() / "real.LW").permissions() & fs::perms::mask, mode);
    ASSERT_TRUE(fs::is_symlink(fs::symlink_status(dir.path() / "book.LW")));
    EXPECT_EQ(fs::read_symlink(dir.path() / "book.LW"), fs::path("real.LW"));
  }
}

}  // namespace
