// The seen file of -k from end to end: b -k records the list's keys, a -k adds no
// word the list has held before and records the new list, and without -k nothing
// of it happens.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run_zorven.h"
#include "tool_texts.h"

namespace {

const std::string kReadingSeen = "Reading words seen before from file book.LW.seen\n";
const std::string kWritingSeen = "Writing words seen to file book.LW.seen\n";

// The count is of different words, not of the places where they occur. One gives "1 word", two
// give "2 words".
std::string not_added(int count) {
  return "Not added again: " + std::to_string(count) + (count == 1 ? " word" : " words") +
         " deleted from the list before.\n";
}

// Most rows compare standard error and the whole directory byte for byte, so an extra message or a
// stray file breaks them too. In the row with two TeX files alpha is listed and therefore not
// counted, while beta and gamma are held back once each although the text repeats them: the count
// is 2. Links made by the prepare commands do not appear in the expected files, because files_in
// leaves links out.
TEST(SeenFile, WhatTheRunsReadAndWrite) {
  const std::string text = "alpha beta gamma\n";
  // The form in which the tool writes lists and seen files. Rows that start from a plain "zeta\n"
  // instead show that the backup book.LW~ keeps the old bytes as they were, while the new list is
  // written in this form.
  const std::string seen_abc = written_list("alpha   \nbeta   \ngamma   \n");
  expect_program_cases({
      {"b -k records the list's keys, no index forms", {"-k", "b", "book", "t"}, {{"t.TEX", text}}, {},
       kBanner + adding("t.TEX") + kWriting + kWritingSeen + kFinished, 0,
       Files{{"t.TEX", text}, {"book.LW", seen_abc}, {"book.LW.seen", seen_abc}}},
      {"b -k replaces an older seen file", {"-K", "b", "book", "t"},
       {{"t.TEX", text}, {"book.LW.seen", written_list("zeta   \n")}}, {},
       kBanner + adding("t.TEX") + kWriting + kWritingSeen + kFinished, 0,
       Files{{"t.TEX", text}, {"book.LW", seen_abc}, {"book.LW.seen", seen_abc},
        {"book.LW.seen~", written_list("zeta   \n")}}},
      {"a -k adds neither listed nor seen words and counts the held-back ones",
       {"/keep", "a", "book", "t", "u"},
       {{"book.LW", "alpha   Alpha\n"}, {"book.LW.seen", seen_abc}, {"t.TEX", text + "delta beta\n"},
        {"u.TEX", "gamma epsilon\n"}},
       {}, kBanner + kReading + kReadingSeen + adding("t.TEX") + adding("u.TEX") + not_added(2) + kWriting +
               kWritingSeen + kFinished,
       0,
       Files{{"book.LW", written_list("alpha   Alpha\ndelta   \nepsilon   \n")},
        {"book.LW~", "alpha   Alpha\n"},
        {"book.LW.seen", written_list("alpha   \nbeta   \ndelta   \nepsilon   \ngamma   \n")},
        {"book.LW.seen~", seen_abc},
        {"t.TEX", text + "delta beta\n"},
        {"u.TEX", "gamma epsilon\n"}}},
      {"a -k without a seen file yet", {"-k", "a", "book", "t"}, {{"book.LW", "zeta\n"}, {"t.TEX", text}}, {},
       kBanner + kReading + adding("t.TEX") + kWriting + kWritingSeen + kFinished, 0,
       Files{{"book.LW", written_list("alpha   \nbeta   \ngamma   \nzeta   \n")},
        {"book.LW~", "zeta\n"},
        {"book.LW.seen", written_list("alpha   \nbeta   \ngamma   \nzeta   \n")},
        {"t.TEX", text}}},
      {"a word written back into the list by hand stays, and joins the seen file",
       {"-k", "a", "book", "t"},
       {{"book.LW", "beta\nomega\n"}, {"book.LW.seen", seen_abc}, {"t.TEX", text}}, {},
       kBanner + kReading + kReadingSeen + adding("t.TEX") + not_added(2) + kWriting + kWritingSeen + kFinished, 0,
       Files{{"book.LW", written_list("beta   \nomega   \n")},
        {"book.LW~", "beta\nomega\n"},
        {"book.LW.seen", written_list("alpha   \nbeta   \ngamma   \nomega   \n")},
        {"book.LW.seen~", seen_abc},
        {"t.TEX", text}}},
      {"Czech rules: CH and Ch are one word in list, seen file and text", {"-k", "a", "book", "t"},
       {{"book.LW", "CHata\n"}, {"book.LW.seen", written_list("CHrom   \n")}, {"t.TEX", "Chrom Chata chrom\n"}},
       {}, kBanner + kReading + kReadingSeen + adding("t.TEX") + not_added(1) + kWriting + kWritingSeen + kFinished, 0,
       Files{{"book.LW", written_list("chrom   \nCHata   \n")},
        {"book.LW~", "CHata\n"},
        {"book.LW.seen", written_list("chrom   \nCHata   \nCHrom   \n")},
        {"book.LW.seen~", written_list("CHrom   \n")},
        {"t.TEX", "Chrom Chata chrom\n"}}},
      {"English rules: CH and Ch are two words", {"-e", "-k", "a", "book", "t"},
       {{"book.LW", "zeta\n"}, {"book.LW.seen", written_list("CHrom   \n")}, {"t.TEX", "Chrom CHrom\n"}}, {},
       kBanner + kReading + kReadingSeen + adding("t.TEX") + not_added(1) + kWriting + kWritingSeen + kFinished, 0,
       Files{{"book.LW", written_list("Chrom   \nzeta   \n")},
        {"book.LW~", "zeta\n"},
        {"book.LW.seen", written_list("CHrom   \nChrom   \nzeta   \n")},
        {"book.LW.seen~", written_list("CHrom   \n")},
        {"t.TEX", "Chrom CHrom\n"}}},
      {"-k -u: the seen file in UTF-8", {"-k", "-u", "a", "book", "t"},
       {{"book.LW", "\xC5\x99" "eka\n"}, {"book.LW.seen", written_list("\xC5\xBE" "luv   \n")},
        {"t.TEX", "\xC5\xBE" "luv \xC4\x8D" "aj\n"}},
       {}, kBanner + kReading + kReadingSeen + adding("t.TEX") + not_added(1) + kWriting + kWritingSeen + kFinished, 0,
       Files{{"book.LW", written_list("\xC4\x8D" "aj   \n\xC5\x99" "eka   \n")},
        {"book.LW~", "\xC5\x99" "eka\n"},
        {"book.LW.seen", written_list("\xC4\x8D" "aj   \n\xC5\x99" "eka   \n\xC5\xBE" "luv   \n")},
        {"book.LW.seen~", written_list("\xC5\xBE" "luv   \n")},
        {"t.TEX", "\xC5\xBE" "luv \xC4\x8D" "aj\n"}}},
      {"a without -k next to a seen file: as ever", {"a", "book", "t"},
       {{"book.LW", "zeta\n"}, {"book.LW.seen", seen_abc}, {"t.TEX", text}}, {},
       kBanner + kReading + adding("t.TEX") + kWriting + kFinished, 0,
       Files{{"book.LW", written_list("alpha   \nbeta   \ngamma   \nzeta   \n")},
        {"book.LW~", "zeta\n"},
        {"book.LW.seen", seen_abc},
        {"t.TEX", text}}},
      {"m ignores -k", {"-k", "m", "book", "t"},
       {{"book.LW", "beta\n"}, {"book.LW.seen", seen_abc}, {"t.TEX", text}}, {},
       kBanner + kReading + "Processing file t.TEX\n    and writing results into t.new\n" + kFinished, 0,
       Files{{"book.LW", "beta\n"},
        {"book.LW.seen", seen_abc},
        {"t.TEX", text},
        {"t.new", dos("alpha beta\\index{beta} gamma\n")}}},
      {"a seen file that cannot be opened: nothing is written", {"-k", "a", "book", "t"},
       {{"book.LW", "zeta\n"}, {"t.TEX", text}}, preparing("ln -s missing book.LW.seen"),
       kBanner + kReading + "!!! ERROR: Can't open file book.LW.seen for reading.\n", 1,
       Files{{"book.LW", "zeta\n"}, {"t.TEX", text}}},
      {"a seen file that may not be written: the list stays as it was", {"-k", "a", "book", "t"},
       {{"book.LW", "zeta\n"}, {"book.LW.seen", seen_abc}, {"t.TEX", "omega\n"}},
       preparing("chmod a-w book.LW.seen"),
       kBanner + kReading + kReadingSeen + adding("t.TEX") + "!!! ERROR: Can't open file book.LW.seen for writing.\n", 1,
       Files{{"book.LW", "zeta\n"}, {"book.LW.seen", seen_abc}, {"t.TEX", "omega\n"}}},
      {"the guard: the seen file is linked to a TeX file of the run", {"-k", "b", "book", "t"},
       {{"t.TEX", text}}, preparing("ln -s t.TEX book.LW.seen"),
       kBanner + "!!! ERROR: File book.LW.seen is both read and written by this run.\n", 1, Files{{"t.TEX", text}}},
      {"the guard: the seen file is linked to the list", {"-k", "a", "book", "t"},
       {{"book.LW", "zeta\n"}, {"t.TEX", text}}, preparing("ln -s book.LW book.LW.seen"),
       kBanner + "!!! ERROR: File book.LW.seen would be written twice by this run.\n", 1,
       Files{{"book.LW", "zeta\n"}, {"t.TEX", text}}},
  });
}

// a -k refuses a seen word also where words are added one at a time: a word too long
// to be remembered while the text is read, and every word when there is no memory to
// set words aside for adding them together.
TEST(SeenFile, SeenWordsAreRefusedOneByOneToo) {
  // Its length of 5000 bytes is what makes the first row take the path of single words. In that
  // row beta is refused as well, which gives the count of 2; the second row's text does not hold
  // the long word, so only beta counts there, once for its two places.
  const std::string long_word(5000, 'x');
  const std::string seen = written_list("beta   \n" + long_word + "   \n");
  // Standard error is left unset in these rows and only its end is checked, with the count and the
  // messages that follow it. The expected list is checked by name, so the seen file and the
  // backups are not compared here.
  expect_program_cases({
      {"a seen word longer than any remembered", {"-k", "a", "book", "t"},
       {{"book.LW", "zeta\n"}, {"book.LW.seen", seen}, {"t.TEX", "alpha " + long_word + " beta\n"}}, {},
       {}, 0, {},
       "", {{"book.LW", written_list("alpha   \nzeta   \n")}}, {}, err_ends_with(not_added(2) + kWriting +
                                                                                    kWritingSeen + kFinished)},
      {"no memory to set words aside", {"-k", "a", "book", "t"},
       {{"book.LW", "zeta\n"}, {"book.LW.seen", seen}, {"t.TEX", "alpha beta gamma beta\n"}},
       with_hook("ZORVEN_FAIL_ALLOCATION_OVER=50000"), {}, 0, {},
       "", {{"book.LW", written_list("alpha   \ngamma   \nzeta   \n")}}, {},
       err_ends_with(not_added(1) + kWriting + kWritingSeen + kFinished)},
  });
}

// The test binary raises the signal `signal_number` at the moment `hook` names.
RunOptions hooked(const std::string& hook, const char* signal_number) {
  // Any hook makes run_zorven start the test binary. The moment comes first and the signal second;
  // the kill test below prints hooks[0] and hooks[1] to name a failed run.
  RunOptions options;
  options.hooks = {hook, std::string("ZORVEN_RAISE_SIGNAL=") + signal_number};
  return options;
}

// A kill of b -k or a -k at any moment leaves the list and the seen file both as
// they were or both as a whole run writes them, with the replaced ones kept as
// NAME~ and NAME.seen~: the signal comes once so many bytes have gone to the files
// (the list, the seen file and the copies of the old ones), or just before one of
// the renames that put them in place.
TEST(SeenFile, KilledRunsLeaveListAndSeenFileInStep) {
  // 7919 and 1000 have no common factor, so the 300 numbers are all different. For i = 1 the
  // remainder is 919, and the digits 9, 1, 9 become j, b, j: the word is "wjbj".
  std::string text;  // some 300 words out of order, each digit spelled as a letter
  for (int i = 0; i < 300; ++i) {
    std::string word = "w" + std::to_string(i * 7919 % 1000);
    // The loop starts at 1 to keep the leading w.
    for (std::size_t at = 1; at < word.size(); ++at) word[at] = static_cast<char>('a' + (word[at] - '0'));
    text += word + " ";
  }
  // The old list and the old seen file differ from each other and from what a new run writes, so a
  // mix of old and new files cannot pass for either state.
  const std::string old_list = written_list("alpha   Alpha\nomega   \n");
  const std::string old_seen = written_list("alpha   \nbeta   \nomega   \n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Files before;
  } cases[] = {
      {"b -k over a list and a seen file", {"-k", "b", "book", "t"},
       {{"t.TEX", text}, {"book.LW", old_list}, {"book.LW.seen", old_seen}}},
      {"a -k with earlier backups", {"-k", "a", "book", "t"},
       {{"t.TEX", text}, {"book.LW", old_list}, {"book.LW.seen", old_seen},
        {"book.LW~", "an earlier backup\n"}, {"book.LW.seen~", "an earlier seen backup\n"}}},
      {"b -k with no files yet", {"-k", "b", "book", "t"}, {{"t.TEX", text}}},
  };
  // The POSIX numbers of SIGINT, SIGTERM and SIGHUP, as text for the hook. The kills below take
  // them in turn, so each signal meets early and late moments.
  const char* signals[] = {"2", "15", "1"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An undisturbed run of the same arguments gives the reference for "all new". If it failed, no
    // comparison with a killed run would mean anything, hence the ASSERT.
    RunResult whole = run_zorven(c.args, c.before);
    ASSERT_EQ(whole.status, 0) << whole.err;
    // Backups exist only where there was something to replace. In the case with earlier backups
    // this also shows that NAME~ now holds the replaced list and no longer the earlier backup.
    if (c.before.count("book.LW")) {
      EXPECT_EQ(whole.files.at("book.LW~"), c.before.at("book.LW"));
      EXPECT_EQ(whole.files.at("book.LW.seen~"), c.before.at("book.LW.seen"));
    }
    // Adds up the files that the whole run made or changed, as a measure of how many bytes it
    // writes; unchanged files such as the text do not count.
    std::size_t written = 0;
    for (const auto& [name, bytes] : whole.files)
      if (!c.before.count(name) || c.before.at(name) != bytes) written += bytes.size();
    std::vector<RunOptions> kills;
    // The moments are spread evenly from before the first byte to 100 bytes past the measured sum.
    // With 2300 bytes written the step is 101, which gives 24 kills. Adding 1 keeps the step above
    // zero when there are fewer than 23 bytes, as the loop would otherwise never end.
    for (std::size_t bytes = 0; bytes <= written + 100; bytes += written / 23 + 1)
      kills.push_back(hooked("ZORVEN_RAISE_AFTER_WRITE=" + std::to_string(bytes), signals[kills.size() % 3]));
    for (int rename = 1; rename <= 4; ++rename)
      kills.push_back(hooked("ZORVEN_RAISE_BEFORE_RENAME=" + std::to_string(rename), signals[rename % 3]));
    // Both outcomes are counted, because a test in which only one of them ever occurs would prove
    // little.
    int left_old = 0;
    int left_new = 0;
    for (const RunOptions& kill : kills) {
      SCOPED_TRACE(kill.hooks[0] + " " + kill.hooks[1]);
      RunResult run = run_zorven(c.args, c.before, kill);
      const std::string interrupted = "!!! ERROR: Interrupted; no file was left half-written.\n";
      // A signal set for a moment past the last write may never come. The run then ends normally,
      // and its messages must equal those of the whole run.
      if (run.status == 0) {
        EXPECT_EQ(run.err, whole.err) << "the signal came after the last write";
      } else {
        EXPECT_EQ(run.status, 1);
        // Progress messages may come before the error, so only the end is compared. The min keeps
        // the start within the text when standard error is shorter than the message; substr would
        // throw otherwise.
        EXPECT_EQ(run.err.substr(run.err.size() - std::min(run.err.size(), interrupted.size())), interrupted);
      }
      // Either every file as it was, or every file as the whole run left it, and no
      // temporary file beside them.
      if (run.files == c.before)
        ++left_old;
      else if (run.files == whole.files)
        ++left_new;
      else
        ADD_FAILURE() << "the files are neither all old nor all new";
    }
    // If the hooks did nothing, every run would end with the new files and left_old would stay 0.
    // This check keeps the test from passing without a single kill.
    EXPECT_GT(left_old, 10);
    EXPECT_GE(left_new, 2) << "a signal held during the renames comes once both are in place";
  }
}

// Gives "" when the file cannot be read; the workflow test asserts that its two texts are not
// empty before it uses them.
std::string example(const std::string& name) {
  std::ifstream in(std::string(ZORVEN_EXAMPLES) + "/english/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The workflow of the README on the English example: build with -k, edit the list
// (the shipped edited list stands for the author's work), add the chapter again,
// then a chapter with new words.
TEST(SeenFile, TheReadmeWorkflow) {
  const std::string chapter = example("chapter.tex");
  const std::string edited = example("book.LW");
  ASSERT_FALSE(chapter.empty());
  ASSERT_FALSE(edited.empty());

  RunResult build = run_zorven({"-e", "-k", "b", "words", "chapter.tex"}, {{"chapter.tex", chapter}});
  ASSERT_EQ(build.status, 0) << build.err;
  // A list just built has no index forms yet, so it and the seen file, which holds keys only, are
  // the same bytes.
  EXPECT_EQ(build.files["words.LW.seen"], build.files["words.LW"]);

  // The edited list takes the place of the built one, while the seen file stays from the build.
  // The difference between the two is what tells the tool which words the author deleted.
  const Files edited_book = {
      {"chapter.tex", chapter}, {"words.LW", edited}, {"words.LW.seen", build.files["words.LW.seen"]}};
  RunResult again = run_zorven({"-e", "-k", "a", "words", "chapter.tex"}, edited_book);
  // The 204 are the words of the chapter that stand in the seen file but not in the edited list.
  // The messages are spelled out here because the list is called words, while the shared constants
  // name book.LW.
  EXPECT_EQ(again.err, kBanner + "Reading list of words from file words.LW\n" +
                           "Reading words seen before from file words.LW.seen\n" + adding("chapter.tex") +
                           not_added(204) + "Writing list of words to file words.LW\n" +
                           "Writing words seen to file words.LW.seen\n" + kFinished);
  EXPECT_EQ(again.status, 0);
  RunResult plain = run_zorven({"-e", "a", "words", "chapter.tex"}, {{"chapter.tex", chapter}, {"words.LW", edited}});
  // Adding an empty text passes the edited list through the tool without new words. Comparing with
  // that result, not with the shipped file, leaves out differences that come only from how the
  // tool writes a list.
  RunResult no_new_words = run_zorven({"-e", "a", "words", "empty.tex"}, {{"empty.tex", ""}, {"words.LW", edited}});
  EXPECT_EQ(again.files["words.LW"], no_new_words.files["words.LW"]) << "only the author's entries";
  EXPECT_NE(plain.files["words.LW"], again.files["words.LW"]) << "without -k the deleted words come back";
  EXPECT_EQ(again.files["words.LW.seen"], build.files["words.LW.seen"]) << "nothing new was seen";

  // The second chapter starts from everything the run before left, its backups included, as it
  // would in the author's directory.
  Files next = again.files;
  next["chapter2.tex"] = "A new chapter on kerning and ligatures in fonts.\n";
  RunResult later = run_zorven({"-e", "-k", "a", "words", "chapter2.tex"}, next);
  EXPECT_EQ(later.status, 0);
  const std::string& list = later.files["words.LW"];
  for (const char* word : {"kerning   \r\n", "ligatures   \r\n", "chapter   \r\n"})
    EXPECT_NE(list.find(word), std::string::npos) << word << " is new to the book";
  // The leading line feed ties the match to a whole line: without it "in" would also be found at
  // the end of a longer word such as "margin". The entry A at the very top of the list would have
  // no line feed before it, but the count below covers it.
  for (const char* word : {"\nA   \r\n", "\nnew   \r\n", "\non   \r\n", "\nand   \r\n", "\nin   \r\n"})
    EXPECT_EQ(list.find(word), std::string::npos) << word << " was deleted before";
  // Of the nine words in the new chapter, A, new, on, and, in are the five held back. Their count
  // is checked as well as their absence, so that a word dropped for another reason does not go
  // unnoticed.
  EXPECT_NE(later.err.find(not_added(5)), std::string::npos) << later.err;
}

}  // namespace
