// What a run does to the files around it, from end to end: no output is one of its
// inputs, every file written is replaced whole with the right mode, owner and
// group, the old list is kept, a failed or killed run leaves every file as it was,
// and what the text-mode rules drop is reported.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "run_zorven.h"
#include "tool_texts.h"

namespace {

// Compared against the end of the expected error output when a signal the run can handle stops it.
// The status is then 1, an ordinary exit, whereas a run ended by SIGKILL shows status -1 and
// cannot print anything.
const std::string kInterrupted = "!!! ERROR: Interrupted; no file was left half-written.\n";

// `name` is the output as the run spells it, not the input it collides with: with x.new linked to
// y.TEX the message names x.new. The two differ whenever the clash comes through a link.
std::string read_and_written(const std::string& name) {
  return "!!! ERROR: File " + name + " is both read and written by this run.\n";
}

// `name` is the later of the two colliding outputs, spelled as derived from its own argument:
// x.tex followed by ./x.ltx is reported as ./x.new.
std::string written_twice(const std::string& name) {
  return "!!! ERROR: File " + name + " would be written twice by this run.\n";
}

// The wording is plural for a count of one too. The count covers only what was read, so a carriage
// return after a byte 26 that ends the file is not in it.
std::string lone_crs(const std::string& name, int count) {
  return "Warning: " + name + ": " + std::to_string(count) + " carriage returns without a line feed were dropped.\n";
}

// The offset is zero-based and counts the raw bytes of the file, dropped carriage returns
// included: in "a\rb\x1A" the byte 26 is at offset 3, though only two characters were kept.
std::string cut_at(const std::string& name, long offset) {
  return "Warning: " + name + ": a byte 26 at offset " + std::to_string(offset) +
         " ends the file; the rest was not read.\n";
}

// Distinct words, ten to a line: `count` of them.
std::string many_words(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::string word;
    // Writes i in base 26 with the lowest digit first, so no two numbers give the same word: 0 is
    // "a", 25 is "z", 26 is "ab". The test for an empty word makes the loop run once for 0, which
    // would otherwise give no word at all.
    for (int n = i; word.empty() || n; n /= 26) word += static_cast<char>('a' + n % 26);
    text += word + (i % 10 == 9 ? "\n" : " ");
  }
  return text;
}

// `prepare` holds shell commands run in the test's directory before the tool, `inspect` commands
// run after it, whose output a case compares. `hooks` are NAME=value settings that make the test
// binary fail or raise a signal at a chosen point.
RunOptions options(const std::string& prepare, const std::string& inspect = "",
                   std::vector<std::string> hooks = {}) {
  RunOptions result;
  result.prepare = prepare;
  result.inspect = inspect;
  result.hooks = std::move(hooks);
  return result;
}

// ---------------------------------------------------------------------------
// No output of a run is one of its inputs

// A run the guard refuses: its message after the banner, status 1, and every file
// as a run that writes nothing leaves the same directory.
ProgramCase refused(const char* name, std::vector<std::string> args, Files files, const std::string& prepare,
                    const std::string& err) {
  // The baseline comes from a real run because `prepare` may add names that `files` lacks: "ln -s
  // y.TEX book.LW" makes a book.LW that the comparison must expect. This has to precede the next
  // line, which moves `files` away.
  Files before = run_zorven({"h"}, files, options(prepare)).files;
  return {name, std::move(args), std::move(files), options(prepare), kBanner + err, 1, before};
}

// Every refusal comes before any file is opened, so every file stays as it was.
TEST(RunGuard, RefusesToWriteWhatTheRunReads) {
  const std::string list = "word\n";
  const std::string text = "a word\n";
  // The names with a lower-case extension must be given in full, while a bare "y" is completed to
  // y.TEX and "book" to book.LW. The marked files that result are x.new and y.new, which the cases
  // below turn into links or inputs.
  const Files lw_and_tex = {{"book.LW", list}, {"x.tex", text}, {"y.TEX", text}};
  // Files must be matched by identity and not by spelling, hence the hard and symbolic links. For
  // x.tex and ./x.ltx the common output does not exist yet, so two names of a file still to be
  // created must be recognised as one. The backup NAME~ counts as an output like the list itself.
  expect_program_cases({
      refused("build: the list is a TeX file of the run", {"b", "t.tex", "u", "t.tex"},
       {{"t.tex", text}, {"u.TEX", text}}, "", read_and_written("t.tex")),
      refused("build: the list by its default extension", {"b", "book", "book.LW"}, lw_and_tex, "",
       read_and_written("book.LW")),
      refused("add: the list is a symbolic link to a TeX file", {"a", "book", "y"}, {{"y.TEX", text}},
       "ln -s y.TEX book.LW", read_and_written("book.LW")),
      refused("add: the list is a hard link to a TeX file", {"a", "book", "y"}, {{"y.TEX", text}},
       "ln y.TEX book.LW", read_and_written("book.LW")),
      refused("build: the backup of the list is a TeX file", {"b", "book", "y", "book.LW~"},
       {{"book.LW", list}, {"book.LW~", text}, {"y.TEX", text}}, "", read_and_written("book.LW~")),
      refused("mark: the marked file is the list", {"-e", "-oLW", "m", "book", "book.tex"},
       {{"book.LW", list}, {"book.tex", text}}, "", read_and_written("book.LW")),
      refused("mark: the marked file is a later TeX file", {"m", "book", "x.tex", "x.new"},
       {{"book.LW", list}, {"x.tex", text}, {"x.new", "the author's own\n"}}, "", read_and_written("x.new")),
      refused("mark: the marked file is an earlier TeX file", {"m", "book", "y.TEX", "x.tex", "y.new"},
       {{"book.LW", list}, {"x.tex", text}, {"y.TEX", text}, {"y.new", text}}, "",
       read_and_written("y.new")),
      refused("mark: the marked file is a hard link to another TeX file", {"m", "book", "x.tex", "y"}, lw_and_tex,
       "ln y.TEX x.new", read_and_written("x.new")),
      refused("mark: the marked file is a symbolic link to another TeX file", {"m", "book", "x.tex", "y"},
       lw_and_tex, "ln -s y.TEX x.new", read_and_written("x.new")),
      refused("mark: the marked file is a symbolic link to the list", {"m", "book", "x.tex"}, lw_and_tex,
       "ln -s book.LW x.new", read_and_written("x.new")),
      refused("mark: two TeX files, one marked file", {"m", "book", "x.tex", "x.ltx"},
       {{"book.LW", list}, {"x.tex", text}, {"x.ltx", text}}, "", written_twice("x.new")),
      refused("mark: one TeX file twice", {"m", "book", "y", "y.TEX"}, lw_and_tex, "", written_twice("y.new")),
      refused("mark: two names of one new file", {"m", "book", "x.tex", "./x.ltx"},
       {{"book.LW", list}, {"x.tex", text}, {"x.ltx", text}}, "", written_twice("./x.new")),
      refused("mark: two marked files linked to one", {"m", "book", "x.tex", "y"}, lw_and_tex,
       "echo old >z && ln -s z x.new && ln -s z y.new", written_twice("y.new")),
      refused("mark: refused before a first file is marked", {"m", "book", "y", "x.tex", "x.new"},
       {{"book.LW", list}, {"x.tex", text}, {"x.new", text}, {"y.TEX", text}}, "", read_and_written("x.new")),
  });
}

// The counterpart of the refusals: overlaps that lose nothing, and errors that belong to a later
// stage. A guard that became too strict would show here, either as a refusal or as an error
// reported before the first TeX file was marked.
TEST(RunGuard, LetsTheRunsThatWriteNoInputThrough) {
  const std::string text = "a word\n";
  // In the second case `b` does not read its list, so "chapter" and "one" are absent from the new
  // ch1.tex and survive only in ch1.tex~. In the last two cases the error concerns the second TeX
  // file, so t.new is already complete and stays although the status is 1.
  expect_program_cases({
      {"add reads and writes its list", {"a", "book", "t"}, {{"book.LW", "word\n"}, {"t.TEX", text}}, {},
       kBanner + kReading + adding("t.TEX") + kWriting + kFinished, 0,
       Files{{"book.LW", written_list("a   \nword   \n")}, {"book.LW~", "word\n"}, {"t.TEX", text}}, ""},
      {"a forgotten list name: the chapter is kept as a backup", {"b", "ch1.tex", "ch2.tex"},
       {{"ch1.tex", "chapter one\n"}, {"ch2.tex", text}}, {},
       kBanner + adding("ch2.tex") + "Writing list of words to file ch1.tex\n" + kFinished, 0,
       Files{{"ch1.tex", written_list("a   \nword   \n")}, {"ch1.tex~", "chapter one\n"}, {"ch2.tex", text}}, ""},
      {"mark: its own TeX file keeps the same-file message, at its moment", {"m", "book", "t", "c.new"},
       {{"book.LW", "word\n"}, {"t.TEX", text}, {"c.new", text}}, {},
       kBanner + kReading + processing("t.TEX", "t.new") +
           "!!! ERROR: Input and output file names can't have the same extensions.\n"
           "            Use option -o.\n",
       1, Files{{"book.LW", "word\n"}, {"t.TEX", text}, {"c.new", text}, {"t.new", dos("a word\\index{word}\n")}}, ""},
      {"mark: a name too long is refused at its own moment", {"m", "book", "t", std::string(80, 'n')},
       {{"book.LW", "word\n"}, {"t.TEX", text}}, {},
       kBanner + kReading + processing("t.TEX", "t.new") + "!!! ERROR: File name too long.\n", 1,
       Files{{"book.LW", "word\n"}, {"t.TEX", text}, {"t.new", dos("a word\\index{word}\n")}}, ""},
  });
}

// ---------------------------------------------------------------------------
// Files replaced whole, with their attributes

// The test binary raises the signal once so many bytes have gone to files, as a
// user's kill would come in the middle of a write.
RunOptions killed(long after_bytes, const char* signal_number = "15") {
  // The bytes are counted over all files of the run together, so a threshold meant for a later
  // file must exceed what the earlier ones write.
  return options("", "", {"ZORVEN_RAISE_AFTER_WRITE=" + std::to_string(after_bytes),
                          std::string("ZORVEN_RAISE_SIGNAL=") + signal_number});
}

// These signals are ones a run can handle: it removes its unfinished output, prints the
// interruption message and exits with status 1. The exact comparison of the files also shows that
// no temporary file remains.
TEST(Replacement, KilledRunsLeaveEveryFileAsItWas) {
  const std::string list = "% the author's list\nalpha   Alpha\n";
  const std::string big = many_words(20000);  // far more than one block of output
  const std::string small = "a word\n";
  const std::string small_marked = dos("a word\\index{word}\n");
  const Files mark_files = {{"book.LW", "word\n"}, {"t.TEX", small}, {"big.TEX", big}, {"big.new", "old copy\n"}};
  // t.new is finished and in place before big.TEX is begun, so it stays after the kill, while
  // big.new must still hold its old copy. Interruption undoes the file in progress, not the
  // completed ones.
  Files mark_after = mark_files;
  mark_after["t.new"] = small_marked;
  const std::string mark_err =
      kReading + processing("t.TEX", "t.new") + processing("big.TEX", "big.new") + kInterrupted;
  // The small text goes first. Its marked copy is only about twenty bytes, far below the threshold
  // of 40000, so the signal cannot come before big.new is being written.
  const std::vector<std::string> mark_args = {"m", "book", "t", "big"};
  // The signal comes once the first 64 KiB block of big.new is written, with most
  // of the text still to be copied.
  expect_program_cases({
      {"mark killed by SIGTERM", mark_args, mark_files, killed(40000, "15"), kBanner + mark_err, 1, mark_after, ""},
      {"mark killed by SIGINT", mark_args, mark_files, killed(40000, "2"), kBanner + mark_err, 1, mark_after, ""},
      {"mark killed by SIGHUP", mark_args, mark_files, killed(40000, "1"), kBanner + mark_err, 1, mark_after, ""},
      {"add killed while writing the list", {"a", "book", "big"},
       {{"book.LW", list}, {"big.TEX", big}, {"book.LW~", "an earlier backup\n"}}, killed(1000),
       kBanner + kReading + adding("big.TEX") + kWriting + kInterrupted, 1,
       Files{{"book.LW", list}, {"big.TEX", big}, {"book.LW~", "an earlier backup\n"}}, ""},
      {"add killed once the list is written, before it is in place", {"a", "book", "t"},
       {{"book.LW", list}, {"t.TEX", small}}, killed(20), kBanner + kReading + adding("t.TEX") + kWriting + kInterrupted,
       1, Files{{"book.LW", list}, {"t.TEX", small}}, ""},
  });
}

// A run killed outright (SIGKILL, which nothing can hold off or clean up after) just
// before any one of its renames never loses a replaced file: wherever a list or seen
// file already holds the new contents, its backup (NAME~, NAME.seen~) holds the old
// ones, since every backup is put in place before its target is replaced.
TEST(Replacement, BackupsAreInPlaceBeforeTheirTargetsAreReplaced) {
  // The comment line and the spacing make the old bytes differ from a list the tool writes, and
  // the TeX file brings new words. Without such a difference the check below could not tell a
  // replaced file from an untouched one.
  const std::string old_list = "% the author's list\nalpha   Alpha\n";
  const std::string old_seen = written_list("alpha   \nomega   \n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Files before;
    std::vector<std::pair<std::string, std::string>> kept;  // a target and its backup
  } cases[] = {
      {"b", {"b", "book", "t"}, {{"book.LW", old_list}, {"t.TEX", "beta gamma\n"}}, {{"book.LW", "book.LW~"}}},
      {"a over an earlier backup", {"a", "book", "t"},
       {{"book.LW", old_list}, {"book.LW~", "an earlier backup\n"}, {"t.TEX", "beta gamma\n"}},
       {{"book.LW", "book.LW~"}}},
      {"a -k", {"-k", "a", "book", "t"},
       {{"book.LW", old_list}, {"book.LW.seen", old_seen}, {"t.TEX", "beta gamma\n"}},
       {{"book.LW", "book.LW~"}, {"book.LW.seen", "book.LW.seen~"}}},
      {"b -k over earlier backups", {"-k", "b", "book", "t"},
       {{"book.LW", old_list}, {"book.LW.seen", old_seen}, {"book.LW~", "an earlier backup\n"},
        {"book.LW.seen~", "an earlier seen backup\n"}, {"t.TEX", "beta gamma\n"}},
       {{"book.LW", "book.LW~"}, {"book.LW.seen", "book.LW.seen~"}}},
  };
  // Each case is first run to the end, to learn the new contents, and is then run again from the
  // same start once for each rename, killed a step later each time. Together the kills cover the
  // states between two renames.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult whole = run_zorven(c.args, c.before);
    ASSERT_EQ(whole.status, 0) << whole.err;
    const std::size_t renames = 2 * c.kept.size();  // each target and its backup
    // With one target there are two renames. A kill before the first finds everything old; a kill
    // before the second finds the backup made and the target still old. Were the target renamed
    // first, the second kill would find it new without a backup of its old bytes, and the check
    // below would fail.
    for (std::size_t rename = 1; rename <= renames; ++rename) {
      SCOPED_TRACE("killed before rename " + std::to_string(rename));
      RunOptions kill;
      kill.hooks = {"ZORVEN_RAISE_BEFORE_RENAME=" + std::to_string(rename), "ZORVEN_RAISE_SIGNAL=9"};
      RunResult run = run_zorven(c.args, c.before, kill);
      // This also proves the number of renames: if the run made fewer than `renames`, the hook
      // would not fire, the run would complete, and its status would be 0.
      EXPECT_EQ(run.status, -1) << "the run was killed";
      for (const auto& [target, backup] : c.kept) {
        SCOPED_TRACE(target);
        const std::string& old_bytes = c.before.at(target);
        // An ASSERT and not an EXPECT, because the `at` on the next line would throw for a missing
        // file.
        ASSERT_TRUE(run.files.count(target)) << "the target is never missing";
        const std::string& now = run.files.at(target);
        EXPECT_TRUE(now == old_bytes || now == whole.files.at(target)) << "old or new, whole";
        if (now != old_bytes) {
          // The subscript gives an empty string for a missing backup, so its absence shows as a
          // plain mismatch and not as an exception.
          EXPECT_EQ(run.files[backup], old_bytes) << "the replaced file is kept";
        }
      }
    }
    // After a complete run the backup holds the file just replaced, not the earlier backup that
    // some cases start with. The last pair is checked, which is the seen file in the cases with
    // -k.
    EXPECT_EQ(whole.files.at(c.kept.back().second), c.before.at(c.kept.back().first));
  }
}

TEST(Replacement, ModesOwnersAndGroupsAreKept) {
  const std::string text = "a word\n";
  const std::string marked = dos("a word\\index{word}\n");
  const std::string list = "word\n";
  const std::string built = written_list("a   \nword   \n");
  // The modes are chosen so that a kept one cannot be mistaken for a default: under the umask set
  // below, a new file gets 0666 less 022, that is 644, and never 600, 640 or 604. In the second
  // case the old t.new has 0666, so the expected 640 can come only from t.TEX.
  std::vector<ProgramCase> cases = {
      {"a marked file takes its TeX file's mode", {"m", "book", "t"}, {{"book.LW", list}, {"t.TEX", text}},
       options("chmod 0600 t.TEX", "stat -c %a t.new"), kBanner + kReading + processing("t.TEX", "t.new") + kFinished, 0,
       Files{{"book.LW", list}, {"t.TEX", text}, {"t.new", marked}}, "600\n"},
      {"a marked file replaced takes its TeX file's mode", {"m", "book", "t"},
       {{"book.LW", list}, {"t.TEX", text}, {"t.new", "old\n"}},
       options("chmod 0640 t.TEX && chmod 0666 t.new", "stat -c %a t.new"),
       kBanner + kReading + processing("t.TEX", "t.new") + kFinished, 0,
       Files{{"book.LW", list}, {"t.TEX", text}, {"t.new", marked}}, "640\n"},
      {"the list and its backup keep the old mode", {"a", "book", "t"}, {{"book.LW", list}, {"t.TEX", text}},
       options("chmod 0604 book.LW", "stat -c %a book.LW book.LW~"),
       kBanner + kReading + adding("t.TEX") + kWriting + kFinished, 0,
       Files{{"book.LW", built}, {"book.LW~", list}, {"t.TEX", text}}, "604\n604\n"},
      {"a new list gets the usual mode", {"b", "book", "t"}, {{"t.TEX", text}},
       options("", "stat -c %a book.LW"), kBanner + adding("t.TEX") + kWriting + kFinished, 0,
       Files{{"book.LW", built}, {"t.TEX", text}}, "644\n"},
  };
  // Giving a file to another owner needs root. The ids are numeric, so no such user or group has
  // to exist, and they differ from each other, so that an exchange of owner and group would show.
  if (geteuid() == 0) {
    cases.push_back({"the list and its backup keep owner and group", {"a", "book", "t"},
                     {{"book.LW", list}, {"t.TEX", text}},
                     options("chown 1:2 book.LW", "stat -c '%u %g' book.LW book.LW~"),
                     kBanner + kReading + adding("t.TEX") + kWriting + kFinished, 0,
                     Files{{"book.LW", built}, {"book.LW~", list}, {"t.TEX", text}}, "1 2\n1 2\n"});
    cases.push_back({"a marked file replaced keeps owner and group", {"m", "book", "t"},
                     {{"book.LW", list}, {"t.TEX", text}, {"t.new", "old\n"}},
                     options("chown 1:2 t.new", "stat -c '%u %g' t.new"),
                     kBanner + kReading + processing("t.TEX", "t.new") + kFinished, 0,
                     Files{{"book.LW", list}, {"t.TEX", text}, {"t.new", marked}}, "1 2\n"});
  }
  // The runner's umask decides the mode of a new list.
  mode_t mask = umask(022);
  expect_program_cases(cases);
  // The umask belongs to the whole process and is inherited by the programs it starts, so it must
  // be put back or later tests would create their files under it.
  umask(mask);
}

// A user who may write a file whose group the user cannot give it (a group the user
// is no member of): the replaced file, and the backup of a list, get the user's own
// group instead, without the group's permission bits, which were the old group's.
// A group the user can give is kept with its bits.
TEST(Replacement, AGroupTheUserCannotGiveFallsBackToTheUsersOwn) {
  // This must come before the lookup below, whose result is used without a check for null.
  if (!can_run_as("nobody"))
    GTEST_SKIP() << "the tool is run as the user nobody only where the tests run as root and nobody exists";
  const passwd* nobody = getpwnam("nobody");
  // The user and group ids with a blank after each, as `stat -c '%u %g %a'` prints them, so that a
  // case only appends the mode.
  const std::string own = std::to_string(nobody->pw_uid) + " " + std::to_string(nobody->pw_gid) + " ";
  const std::string text = "a word\n";
  const std::string list = "word\n";
  // Like options(), with the tool run as nobody. The preparations use chown to give files away,
  // which needs root, so they depend on the change of user applying to the tool and not to them.
  auto as_nobody = [](const std::string& prepare, const std::string& inspect) {
    RunOptions result = options(prepare, inspect);
    result.user = "nobody";
    return result;
  };
  // Mode 664 with group 0, which nobody cannot assign, becomes 604: the group's read and write
  // bits go, and those of the owner and of others stay. With nobody's own group the same 664 is
  // kept whole. In the marking case t.TEX has 664 too, since a marked file takes its mode from
  // there.
  expect_program_cases({
      {"a: the list and its backup", {"a", "book", "t"}, {{"book.LW", list}, {"t.TEX", text}},
       as_nobody("chown nobody:0 book.LW && chmod 0664 book.LW", "stat -c '%u %g %a' book.LW book.LW~"),
       kBanner + kReading + adding("t.TEX") + kWriting + kFinished, 0,
       Files{{"book.LW", written_list("a   \nword   \n")}, {"book.LW~", list}, {"t.TEX", text}},
       own + "604\n" + own + "604\n"},
      {"m: a marked file replaced", {"m", "book", "t"}, {{"book.LW", list}, {"t.TEX", text}, {"t.new", "old\n"}},
       as_nobody("chown nobody:0 t.new && chmod 0664 t.TEX t.new", "stat -c '%u %g %a' t.new"),
       kBanner + kReading + processing("t.TEX", "t.new") + kFinished, 0,
       Files{{"book.LW", list}, {"t.TEX", text}, {"t.new", dos("a word\\index{word}\n")}}, own + "604\n"},
      {"a group the user can give is kept", {"a", "book", "t"}, {{"book.LW", list}, {"t.TEX", text}},
       as_nobody("chown nobody:" + std::to_string(nobody->pw_gid) + " book.LW && chmod 0664 book.LW",
                 "stat -c '%u %g %a' book.LW"),
       kBanner + kReading + adding("t.TEX") + kWriting + kFinished, 0,
       Files{{"book.LW", written_list("a   \nword   \n")}, {"book.LW~", list}, {"t.TEX", text}}, own + "664\n"},
  });
}

// Replacing by rename needs write permission for the directory alone, so a read-only target would
// be replaced unless the tool refuses by itself. For the same reason a backup name that is a link
// must be replaced as a name: writing through it would destroy other.tex. The directory listings
// show that the refused runs leave no temporary file.
TEST(Replacement, StaleAndReadOnlyFiles) {
  const std::string text = "a word\n";
  const std::string list = "word\n";
  const std::string built = written_list("a   \nword   \n");
  expect_program_cases({
      {"a stale temporary file is stepped over", {"a", "book", "t"},
       {{"book.LW", list}, {"t.TEX", text}, {"book.LW.zorven-tmp", "stale\n"},
        {"book.LW.zorven-tmpAAAAAA", "stale too\n"}},
       {}, kBanner + kReading + adding("t.TEX") + kWriting + kFinished, 0,
       Files{{"book.LW", built}, {"book.LW~", list}, {"t.TEX", text}, {"book.LW.zorven-tmp", "stale\n"},
        {"book.LW.zorven-tmpAAAAAA", "stale too\n"}}, ""},
      {"a read-only list is not replaced", {"a", "book", "t"}, {{"book.LW", list}, {"t.TEX", text}},
       options("chmod a-w book.LW", "ls -A"),
       kBanner + kReading + adding("t.TEX") + "!!! ERROR: Can't open LW file book.LW for writing.\n", 1,
       Files{{"book.LW", list}, {"t.TEX", text}}, "book.LW\nt.TEX\n"},
      {"a read-only marked file is not replaced", {"m", "book", "t"},
       {{"book.LW", list}, {"t.TEX", text}, {"t.new", "old\n"}}, options("chmod a-w t.new", "ls -A"),
       kBanner + kReading + "!!! ERROR: Can't open output file t.new for writing.\n", 1,
       Files{{"book.LW", list}, {"t.TEX", text}, {"t.new", "old\n"}}, "book.LW\nt.TEX\nt.new\n"},
      {"a backup name that is a link is replaced, not followed", {"a", "book", "t"},
       {{"book.LW", list}, {"t.TEX", text}, {"other.tex", "precious\n"}},
       options("ln -s other.tex book.LW~", "test -L book.LW~ || echo no link"),
       kBanner + kReading + adding("t.TEX") + kWriting + kFinished, 0,
       Files{{"book.LW", built}, {"book.LW~", list}, {"t.TEX", text}, {"other.tex", "precious\n"}}, "no link\n"},
      {"an earlier backup is replaced", {"b", "book", "t"},
       {{"book.LW", list}, {"book.LW~", "older\n"}, {"t.TEX", text}}, {}, kBanner + adding("t.TEX") + kWriting + kFinished,
       0, Files{{"book.LW", built}, {"book.LW~", list}, {"t.TEX", text}}, ""},
  });
}

// A hundred stale temporary files, which once made every later run fail.
TEST(Replacement, HundredStaleFilesStay) {
  RunResult run = run_zorven({"b", "book", "t"}, {{"t.TEX", "word\n"}},
                             options("for i in $(seq 1 100); do : >book.LW.zorven-tmp$i; done"));
  EXPECT_EQ(run.status, 0) << run.err;
  // The hundred stale files, t.TEX and the new book.LW. There is no backup, because no list
  // existed before.
  EXPECT_EQ(run.files.size(), 102u);
  EXPECT_EQ(run.files["book.LW"], written_list("word   \n"));
}

// Being root is not enough, since a container may forbid mounting, so a mount is really tried. The
// commands are joined with &&, and the result is 0 only if each of them succeeded, the unmounting
// included.
bool can_mount_small_file_system() {
  if (geteuid() != 0) return false;
  const char* probe = "d=$(mktemp -d) && mount -t tmpfs -o size=64k tmpfs $d 2>/dev/null && umount $d && rmdir $d";
  return std::system(probe) == 0;
}

// A file system that fills up part way: a small one of its own, mounted in the
// test's directory for the run and shown before it is taken away again.
TEST(Replacement, FullDiskLeavesTheOldFiles) {
  if (!can_mount_small_file_system()) GTEST_SKIP() << "no small file system can be mounted here";
  const std::string big = many_words(20000);  // about 80 kB: its marked copy does not fit beside it
  // The string ends in && so that each case can append the commands that create its own files on
  // the small disk.
  const std::string mount = "mkdir small && mount -t tmpfs -o size=128k tmpfs small && cp big.TEX small/ && ";
  // Of the 128 kB the text takes about 80, so a marked copy of at least that size cannot fit. The
  // list fails as well: 20000 entries with three blanks and a line end each make about 142 kB.
  // `inspect` must show the contents and then unmount, which is why the files expected afterwards
  // are big.TEX alone.
  expect_program_cases({
      {"mark: the disk fills", {"m", "small/book", "small/big"}, {{"big.TEX", big}},
       options(mount + "printf 'word\\n' >small/book.LW && printf 'old\\n' >small/big.new",
               "ls -A small; cat small/book.LW small/big.new; umount small"),
       kBanner + "Reading list of words from file small/book.LW\n" + processing("small/big.TEX", "small/big.new") +
           "!!! ERROR: Can't write to output file.\n",
       1, Files{{"big.TEX", big}}, "big.TEX\nbig.new\nbook.LW\nword\nold\n"},
      {"add: the disk fills", {"a", "small/book", "small/big"}, {{"big.TEX", big}},
       options(mount + "printf 'alpha\\n' >small/book.LW", "ls -A small; cat small/book.LW; umount small"),
       kBanner + "Reading list of words from file small/book.LW\n" + adding("small/big.TEX") +
           "Writing list of words to file small/book.LW\n!!! ERROR: Can't close LW file small/book.LW\n",
       1, Files{{"big.TEX", big}}, "big.TEX\nbook.LW\nalpha\n"},
  });
}

// ---------------------------------------------------------------------------
// Names with slashes

TEST(FileNames, SlashSeparatesDirectories) {
  const std::string text = "a word\n";
  const std::string marked = dos("a word\\index{word}\n");
  // If the dot in "v1.2" counted as an extension, the output would be v1.new, so that file is
  // present and must stay untouched. In the second case d/keep is there only to make the directory
  // d exist, without which d/../book leads nowhere.
  expect_program_cases({
      {"a dot in a directory's name is no extension", {"m", "book", "v1.2/c"},
       {{"book.LW", "word\n"}, {"v1.2/c.TEX", text}, {"v1.new", "unrelated\n"}}, {},
       kBanner + kReading + processing("v1.2/c.TEX", "v1.2/c.new") + kFinished, 0,
       Files{{"book.LW", "word\n"}, {"v1.2/c.TEX", text}, {"v1.2/c.new", marked}, {"v1.new", "unrelated\n"}}, ""},
      {"a short name after ../ gets its extension", {"b", "d/../book", "d/../ch"},
       {{"ch.TEX", text}, {"d/keep", ""}}, {},
       kBanner + adding("d/../ch.TEX") + "Writing list of words to file d/../book.LW\n" + kFinished, 0,
       Files{{"book.LW", written_list("a   \nword   \n")}, {"ch.TEX", text}, {"d/keep", ""}}, ""},
  });
}

// ---------------------------------------------------------------------------
// What the text-mode rules drop is reported

// `-e b book t u` with t.TEX holding `tex`: the warnings for t.TEX and the list built.
ProgramCase warned(const char* name, const std::string& tex, const std::string& entries,
                   const std::string& warnings) {
  // The second, empty TeX file fixes the moment of the warnings: they must stand after the message
  // for t.TEX and before the one for u.TEX, not at the end of the run. Of the files, only the
  // contents of book.LW are given.
  return {name, {"-e", "b", "book", "t", "u"}, {{"t.TEX", tex}, {"u.TEX", ""}}, {},
          kBanner + adding("t.TEX") + warnings + adding("u.TEX") + kWriting + kFinished, 0, {}, "",
          {{"book.LW", written_list(entries)}}};
}

TEST(TextModeWarnings, OncePerFileAfterItWasRead) {
  // One byte short of a block, so the byte appended to it is the last of the first block and what
  // follows starts the second. A carriage return there cannot be judged until the next block is
  // read, and neither can a byte 26, which is reported only if more bytes follow.
  const std::string block(65535, 'x');  // the reader's blocks are 64 KiB
  // In "al\rpha\r\r\n" two carriage returns are lone: the one inside the word and the first of the
  // pair; the last belongs to the line feed. The literals are split after \x1A because a
  // hexadecimal escape would otherwise take in the letters "be" of "beta".
  expect_program_cases({
      warned("a lone carriage return joins two words", "beta\rgamma\r\n", "betagamma   \n", lone_crs("t.TEX", 1)),
      warned("CR LF gives no warning", "beta\r\ngamma\r\n", "beta   \ngamma   \n", ""),
      warned("old Mac line ends, counted", "alpha\rbeta\rgamma\r", "alphabetagamma   \n", lone_crs("t.TEX", 3)),
      warned("a CR before CR LF", "al\rpha\r\r\n", "alpha   \n", lone_crs("t.TEX", 2)),
      warned("CR LF across two blocks", block + "\r\nend\n", "end   \n" + block + "   \n", ""),
      warned("a lone CR at the end of a block", block + "\rend\n", block + "end   \n", lone_crs("t.TEX", 1)),
      warned("a byte 26 inside the file", "alpha\x1A" "beta\n", "alpha   \n", cut_at("t.TEX", 5)),
      warned("a byte 26 as the last byte gives no warning", "alpha\n\x1A", "alpha   \n", ""),
      warned("a byte 26 that ends a block, more after it", block + "\x1A" "beta", block + "   \n",
       cut_at("t.TEX", 65535)),
      warned("a byte 26 that ends a block and the file", block + "\x1A", block + "   \n", ""),
      warned("both, the carriage returns first", "a\rb\x1A" "c\rd", "ab   \n", lone_crs("t.TEX", 1) + cut_at("t.TEX", 3)),
      warned("a CR just before the byte 26 is lone", "ab\r\x1A\n", "ab   \n",
       lone_crs("t.TEX", 1) + cut_at("t.TEX", 3)),
  });
}

TEST(TextModeWarnings, ForTheListAndForMarkedTexts) {
  // The backup keeps the raw bytes of the old list, with the carriage return and the part after
  // the byte 26 that reading dropped. In marked texts the drop comes before words are recognised,
  // so "wo\rrd" matches the entry "word" and is written without the carriage return. A text cut by
  // a byte 26 ends right after the mark, with no line end added.
  expect_program_cases({
      {"the list read by a", {"a", "book", "t"}, {{"book.LW", "alpha\rbeta\n\x1A" "gamma\n"}, {"t.TEX", ""}}, {},
       kBanner + kReading + lone_crs("book.LW", 1) + cut_at("book.LW", 11) + adding("t.TEX") + kWriting + kFinished, 0,
       Files{{"book.LW", written_list("alphabeta   \n")}, {"book.LW~", "alpha\rbeta\n\x1A" "gamma\n"}, {"t.TEX", ""}}, ""},
      {"the list read by m", {"m", "book", "t"}, {{"book.LW", "word\n\x1A" "x"}, {"t.TEX", "word\n"}}, {},
       kBanner + kReading + cut_at("book.LW", 5) + processing("t.TEX", "t.new") + kFinished, 0,
       Files{{"book.LW", "word\n\x1A" "x"}, {"t.TEX", "word\n"}, {"t.new", dos("word\\index{word}\n")}}, ""},
      {"a marked text cut by a byte 26", {"m", "book", "t"}, {{"book.LW", "word\n"}, {"t.TEX", "word\x1A" "word more\n"}},
       {}, kBanner + kReading + processing("t.TEX", "t.new") + cut_at("t.TEX", 4) + kFinished, 0,
       Files{{"book.LW", "word\n"}, {"t.TEX", "word\x1A" "word more\n"}, {"t.new", "word\\index{word}"}}, ""},
      {"a marked text with a carriage return inside a word", {"m", "book", "t"},
       {{"book.LW", "word\n"}, {"t.TEX", "wo\rrd\n"}}, {},
       kBanner + kReading + processing("t.TEX", "t.new") + lone_crs("t.TEX", 1) + kFinished, 0,
       Files{{"book.LW", "word\n"}, {"t.TEX", "wo\rrd\n"}, {"t.new", dos("word\\index{word}\n")}}, ""},
  });
}

}  // namespace
