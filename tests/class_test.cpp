// The word strings, the entries and the TeX scanner.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "class.h"
#include "csort.h"
#include "objects.h"
#include "textstream.h"
#include "scratch_dir.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// Anchored at both ends, so that anything else the child process prints to stderr fails the match
// too; the double backslash makes the period literal.
const char* const kNoMemory = "^!!! ERROR: Not enough memory\\.\n$";

// Adds nothing to its base. GoogleTest builds a new fixture object for each test, but the switches
// use_utf8 and read_phrase_keys are turned on and back off by hand in the tests that need them.
class Strings : public ScratchDir {};

// ---------------------------------------------------------------------------
// CString

TEST_F(Strings, EmptyStringsAreTheEmptyText) {
  CString empty;
  EXPECT_STREQ(empty.str(), "");
  EXPECT_EQ(printed(empty), "");
  // A null pointer is accepted here and gives the same empty text as the default constructor.
  CString from_no_text(nullptr);
  EXPECT_STREQ(from_no_text.str(), "");
  CString copy_of_empty(empty);
  EXPECT_STREQ(copy_of_empty.str(), "");
}

TEST_F(Strings, AssignmentGivesTheNewText) {
  CString s;
  // The order matters, because one string lives through all the assignments: it starts empty, is
  // overwritten at equal length (abc to xyz), grows, shrinks to nothing, takes the empty text
  // again and grows from empty.
  for (const char* text : {"abc", "xyz", "longer", "", "", "ab"}) {
    SCOPED_TRACE(text);
    s = text;
    EXPECT_STREQ(s.str(), text);
    EXPECT_EQ(printed(s), text);
  }
}

// What needs no memory goes through with every allocation failing: an empty string
// made and copied (in every case), an assignment of the same length, a
// self-assignment.
TEST_F(Strings, WhatNeedsNoNewBlockAllocatesNothing) {
  struct Case {
    const char* name;
    const char* before;  // assigned before allocations fail
    const char* after;   // assigned while they fail; nullptr: the string's own text
    const char* text;    // the text afterwards
  } cases[] = {
      {"the same length", "abc", "xyz", "xyz"},
      {"the empty text again", "", "", ""},
      {"self-assignment", "abc", nullptr, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // EXPECT_EXIT runs the block in a child process, so the failing allocations and the exit leave
    // the test process alone. Allocations must work again before the first fputs, as stdio may
    // want memory of its own. Both strings are printed, and since the copy is empty the output is
    // the text of s alone, for example xyz. The explicit exit is needed: a block that runs to its
    // end counts as a failure.
    EXPECT_EXIT(
        {
          CString s;
          s = c.before;
          fail_allocation_at(1);
          CString empty("");
          CString copy(empty);
          if (c.after) {
            s = c.after;
          } else {
            // Self-assignment is tried in two forms, first from the string's own characters and
            // then from a reference to the string itself. An assignment that gave up its block
            // before reading the source would lose the text here.
            s = s.str();
            const CString& alias = s;
            s = alias;
          }
          fail_allocation_at(0);
          std::fputs(s.str(), stderr);
          std::fputs(copy.str(), stderr);
          std::exit(0);
        },
        ::testing::ExitedWithCode(0), std::string("^") + c.text + "$");
  }
}

TEST_F(Strings, AssignmentThatNeedsANewBlockFailsWithoutMemory) {
  // The counterpart of the equal-length case: every pair here differs in length, and even a
  // shorter or empty text is expected to ask for a new block. Code that kept the old block for
  // shorter texts would return normally and fail these cases.
  struct Case {
    const char* name;
    const char* before;
    const char* after;
  } cases[] = {
      {"longer", "abc", "abcd"},
      {"shorter", "abc", "ab"},
      {"to the empty text", "abc", ""},
      {"from no block", "", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the assignment runs while allocation fails, since the constructor has done its work
    // before. The process has to end inside that assignment with status 1 and the message; if it
    // returns, the block runs to its end and the test fails.
    EXPECT_EXIT(
        {
          CString s(c.before);
          fail_allocation_at(1);
          s = c.after;
          fail_allocation_at(0);
        },
        ::testing::ExitedWithCode(1), kNoMemory);
  }
}

TEST_F(Strings, CopiesKeepTheirOwnText) {
  CString original("abc");
  CString copy(original);
  EXPECT_STREQ(copy.str(), "abc");
  // The new text has the same length as the old, so it needs no new block and can be written in
  // place. If the two strings shared one block, the original would now read xyz.
  copy = "xyz";
  EXPECT_STREQ(original.str(), "abc");
  // The same check in the other direction: changing the source must not reach the copy.
  original = "pqr";
  EXPECT_STREQ(copy.str(), "xyz");

  CString assigned("other text");
  // Here the target already holds ten characters and receives three, so assignment has to replace
  // an existing text of another length. The equal-length change of the original that follows would
  // show up in a shared block.
  assigned = original;
  EXPECT_STREQ(assigned.str(), "pqr");
  original = "abc";
  EXPECT_STREQ(assigned.str(), "pqr");
}

TEST_F(Strings, PrintOnWritesExactlyTheBytesOfTheText) {
  struct Case {
    const char* name;
    const char* text;
    // The expected bytes are kept apart from the text because they can differ: a line feed comes
    // out as a carriage return and a line feed.
    std::string written;
  } cases[] = {
      {"plain", "abc", "abc"},
      {"Czech bytes", "\x9E" "\xA1" "\x87" "ka", "\x9E\xA1\x87ka"},
      {"blanks kept", " a b ", " a b "},
      {"line feed by the text-mode rule", "a\nb", "a\r\nb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printed(CString(c.text)), c.written);
  }
}

TEST_F(Strings, EqualityAndOrderFollowTheActiveRules) {
  const CString mixed("Chrom"), capitals("CHrom");
  use_rules(true);
  EXPECT_TRUE(mixed.isEqual(capitals));
  EXPECT_TRUE(capitals.isEqual(mixed));
  // Strings that are equal under the rules must not precede each other either way, or equality and
  // order would contradict each other in a sort.
  EXPECT_FALSE(mixed.isLessThan(capitals));
  EXPECT_FALSE(capitals.isLessThan(mixed));
  EXPECT_TRUE(equal(mixed, capitals));

  // Without the rules plain byte values decide. The first difference is H (72) against h (104), so
  // CHrom comes before Chrom and the two are no longer equal.
  use_rules(false);
  EXPECT_FALSE(mixed.isEqual(capitals));
  EXPECT_TRUE(capitals.isLessThan(mixed));
  EXPECT_FALSE(mixed.isLessThan(capitals));
}

// ---------------------------------------------------------------------------
// Entry

TEST_F(Strings, NewEntryIsEmptyAndPrintsThreeBlanks) {
  Entry entry;
  EXPECT_STREQ(entry.getkey().str(), "");
  EXPECT_STREQ(entry.getindexform().str(), "");
  EXPECT_EQ(printed(entry), "   \r\n");
}

TEST_F(Strings, ReadEntriesFromLwLines) {
  struct Expected {
    std::string key;
    std::string form;
  };
  // Key, three blanks and form make a line of 503 characters. The short line after it shows that
  // reading resumes at the right place once the long one is taken in.
  const std::string long_key(300, 'k');
  const std::string long_form(200, '}');
  // Each case lists the entries expected from the file in order, so lines that yield none are
  // simply absent. In "don't care" the key stops at the apostrophe, the remaining 't is skipped up
  // to the blank, and care becomes the form. A line starting with a percent sign, a tab or a digit
  // gives no entry, nor does a blank one, while leading blanks before a letter are allowed.
  struct Case {
    const char* name;
    std::string file;
    std::vector<Expected> entries;
  } cases[] = {
      {"as written", "% List of words for ZORVEN\r\nwords   word\r\nalone   \r\n% End of the list\r\n",
       {{"words", "word"}, {"alone", ""}}},
      {"last line without a line feed", "first\nlast   form", {{"first", ""}, {"last", "form"}}},
      {"last line of a key only", "only", {{"only", ""}}},
      {"long line whole", long_key + "   " + long_form + "\n" + "next\n",
       {{long_key, long_form}, {"next", ""}}},
      {"leading blanks, tab line, digit line, empty line",
       "   lead   form\n\tnot\n9no\n\n   \nend\n", {{"lead", "form"}, {"end", ""}}},
      {"percent only first is a comment", "word % note\n", {{"word", "%"}}},
      {"rest of the key token skipped", "don't care\n", {{"don", "care"}}},
      {"only the first form token", "words word other\n", {{"words", "word"}}},
      {"Czech key", "\x9E" "\xA1" "\x87" "ka   \\index{x}\n", {{"\x9E\xA1\x87ka", "\\index{x}"}}},
      {"nothing", "", {}},
      {"a tie ends the key", "binary~search   form\n", {{"binary", "form"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InFile in;
    ASSERT_TRUE(in.open(file_with(c.file).c_str()));
    // One entry is reused for the whole file, so a line without a form must clear the form left by
    // the line before: after words/word, reading alone has to leave an empty form.
    Entry entry;
    for (const Expected& e : c.entries) {
      ASSERT_EQ(entry.read(in), 1);
      EXPECT_EQ(entry.getkey().str(), e.key);
      EXPECT_EQ(entry.getindexform().str(), e.form);
    }
    // Saved as std::string copies before the failing read, so that they hold the old texts
    // whatever that read does to the entry.
    std::string key = entry.getkey().str(), form = entry.getindexform().str();
    EXPECT_EQ(entry.read(in), 0);
    EXPECT_EQ(entry.getkey().str(), key) << "the end leaves the entry as it was";
    EXPECT_EQ(entry.getindexform().str(), form);
    // Reading past the end can be repeated and reports 0 again.
    EXPECT_EQ(entry.read(in), 0);
  }
}

// Under -l a key may be a phrase; ties that do not each stand between two runs of
// letters leave the key its first run, as without -l.
TEST_F(Strings, ReadPhraseKeysUnderTexAwareScanning) {
  // The tie is kept inside a key only if the whole run is well formed. In "binary~search~   x" the
  // last tie has no letters behind it, so the key falls back to binary, the rest of the token is
  // skipped and x is the form. A comma merely ends the phrase. Literals are split after a hex
  // escape where the next letter, such as d, would otherwise be read as another hex digit.
  const struct {
    const char* line;
    const char* key;
    const char* form;
  } cases[] = {
      {"binary~search   search!binary\n", "binary~search", "search!binary"},
      {"binary~search~tree\n", "binary~search~tree", ""},
      {"binary~search,   x\n", "binary~search", "x"},
      {"binary~search~   x\n", "binary", "x"},
      {"binary~~search   x\n", "binary", "x"},
      {"binary~\n", "binary", ""},
      {"binary~2x   y\n", "binary", "y"},
      {"\x9E" "\xA1" "d~CHyba\n", "\x9E\xA1" "d~CHyba", ""},
  };
  read_phrase_keys = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    InFile in;
    ASSERT_TRUE(in.open(file_with(c.line).c_str()));
    Entry entry;
    ASSERT_EQ(entry.read(in), 1);
    EXPECT_STREQ(entry.getkey().str(), c.key);
    EXPECT_STREQ(entry.getindexform().str(), c.form);
  }
  // With UTF-8 input the key is still stored one byte per letter: the pairs C5 99, C3 AD and C5 BE
  // become A9, A1 and 91. Phrase reading is still on here, so the ties between the converted
  // letters are kept too.
  use_utf8 = 1;
  InFile in;
  ASSERT_TRUE(in.open(file_with("\xC5\x99\xC3\xAD" "d~chyba~\xC5\xBE" "ena\n").c_str()));
  Entry entry;
  ASSERT_EQ(entry.read(in), 1);
  EXPECT_STREQ(entry.getkey().str(), "\xA9\xA1" "d~chyba~\x91" "ena");
  use_utf8 = 0;
  read_phrase_keys = false;
}

TEST_F(Strings, EntryPrintsKeyThreeBlanksAndIndexForm) {
  InFile in;
  ASSERT_TRUE(in.open(file_with("words word\n").c_str()));
  Entry entry;
  ASSERT_EQ(entry.read(in), 1);
  // The single blank of the input line is not preserved; the three blanks belong to the output
  // format.
  EXPECT_EQ(printed(entry), "words   word\r\n");
  entry.setkey(CString("plain"));
  // The form word is gone after setkey, yet the three blanks are still written.
  EXPECT_EQ(printed(entry), "plain   \r\n");
}

TEST_F(Strings, SetkeyEmptiesTheIndexForm) {
  InFile in;
  ASSERT_TRUE(in.open(file_with("words word\n").c_str()));
  Entry entry;
  ASSERT_EQ(entry.read(in), 1);
  // Makes sure there is a form to lose; otherwise the check after setkey would prove nothing.
  ASSERT_STREQ(entry.getindexform().str(), "word");
  entry.setkey(CString("other"));
  EXPECT_STREQ(entry.getkey().str(), "other");
  EXPECT_STREQ(entry.getindexform().str(), "");

  TString scanned("scanned");
  entry.setkey(scanned);
  EXPECT_STREQ(entry.getkey().str(), "scanned") << "the scanner's word is a string too";
}

TEST_F(Strings, CopyKeepsItsTextsWhenTheScratchEntryChanges) {
  InFile in;
  ASSERT_TRUE(in.open(file_with("words word\nother form\n").c_str()));
  Entry scratch;
  ASSERT_EQ(scratch.read(in), 1);
  Entry copy(scratch);
  // The second line has a key and a form of the same lengths as the first (five and four letters),
  // so the scratch entry's texts can be overwritten in place. Blocks shared with the copy would
  // then change under it.
  ASSERT_EQ(scratch.read(in), 1);
  EXPECT_STREQ(copy.getkey().str(), "words");
  EXPECT_STREQ(copy.getindexform().str(), "word");
  // Compares the two pointers, not the characters: each entry must have a key block of its own.
  EXPECT_NE(copy.getkey().str(), scratch.getkey().str());

  scratch.setkey(CString("xxxxx"));  // same length as the copy's key
  EXPECT_STREQ(copy.getkey().str(), "words");
  EXPECT_STREQ(copy.getindexform().str(), "word");
}

TEST_F(Strings, EntriesCompareByKeyAlone) {
  InFile in;
  // The first and third lines share a key but differ in form, one having none; the second differs
  // from them only in the capital H. This separates the effect of the key rules from that of the
  // form.
  ASSERT_TRUE(in.open(file_with("Chrom first\nCHrom second\nChrom\n").c_str()));
  Entry a, b, c;
  ASSERT_EQ(a.read(in), 1);
  ASSERT_EQ(b.read(in), 1);
  ASSERT_EQ(c.read(in), 1);

  use_rules(true);
  EXPECT_TRUE(equal(a, b)) << "CH and Ch are one letter; the index forms do not count";
  EXPECT_TRUE(equal(a, c));
  EXPECT_FALSE(precedes(a, b));
  EXPECT_FALSE(precedes(b, a));
  EXPECT_FALSE(precedes(a, a)) << "the order is strict";
  EXPECT_FALSE(precedes(a, c));
  EXPECT_FALSE(precedes(c, a));

  use_rules(false);
  EXPECT_FALSE(equal(a, b));
  EXPECT_TRUE(precedes(b, a));
  EXPECT_TRUE(equal(a, c)) << "same key, different index forms";
  EXPECT_FALSE(precedes(a, a));
  EXPECT_FALSE(precedes(a, c));
}

TEST_F(Strings, EntryOrderOfCapitalZAndSmallA) {
  Entry zebra, apple;
  zebra.setkey(CString("Zebra"));
  apple.setkey(CString("apple"));
  // In byte order Z is 90 and a is 97, so Zebra comes first; the rules turn this pair round.
  use_rules(false);
  EXPECT_TRUE(precedes(zebra, apple)) << "byte order: capitals first";
  EXPECT_FALSE(precedes(apple, zebra));
  use_rules(true);
  EXPECT_TRUE(precedes(apple, zebra)) << "every small letter before every capital";
  EXPECT_FALSE(precedes(zebra, apple));
}

// ---------------------------------------------------------------------------
// TString, the scanner

struct ScanCase {
  const char* name;
  // A std::string rather than a char pointer, so that an input can carry zero bytes; such literals
  // need the s suffix, or they would end at the first zero.
  std::string input;
  // Passed to use_rules before scanning, and so decides which bytes above 127 count as letters.
  // The same Czech text gives three whole words when true and the fragments as, k and uk when
  // false.
  bool czech;
  std::vector<std::string> words;
};

// One table serves the tests of the words, of the copy and of the marks, so a new case is checked
// in all three ways. It is built on the first call and lives until the program ends, which keeps
// the returned reference valid.
const std::vector<ScanCase>& scan_cases() {
  // The letters run through the alphabet over and over, so a piece lost, repeated or moved inside
  // the word is likely to show, which a run of one letter would hide.
  static const std::string long_word = [] {
    std::string word;
    for (int i = 0; i < 10000; ++i) word += static_cast<char>('a' + i % 26);
    return word;
  }();
  // Spaces up to just before the end of the stream's first 64 KiB block, so that
  // the next word and control word lie across the block boundary.
  static const std::string to_boundary(65536 - 3, ' ');
  // The byte that ends a control word is used up with it: in "\foo%bar" the percent opens no
  // comment, so bar is a word. In "\\%word" the second backslash is used up instead, and the
  // percent does open one. The 65,533 blanks put acr of across in the first block and oss in the
  // next; with a backslash in front, the control word splits after \ac.
  static const std::vector<ScanCase> cases = {
      {"empty input", "", true, {}},
      {"white space only", " \t\n\v\f ", true, {}},
      {"ends in a letter", "alpha beta", true, {"alpha", "beta"}},
      {"every white space byte separates", "a\tb\nc\vd\fe f", true, {"a", "b", "c", "d", "e", "f"}},
      {"comment to the end of the line", "word%comment here\nnext", true, {"word", "next"}},
      {"comment after digits", "50%off\nend", true, {"end"}},
      {"comment on a line of its own", "%a b\n%\nc", true, {"c"}},
      {"control word before a brace", "\\emph{word}", true, {"word"}},
      {"percent ends a control word", "\\foo%bar baz", true, {"bar", "baz"}},
      {"backslash ends a control word", "\\foo\\bar x", true, {"bar", "x"}},
      {"line feed ends a control word", "\\foo\n%x\ny", true, {"y"}},
      {"control symbol percent", "\\%word", true, {"word"}},
      {"control symbol backslash, then a comment", "\\\\%word", true, {}},
      {"control symbol backslash, comment, next line", "\\\\%word\nnext", true, {"next"}},
      {"control symbol blank", "\\ word", true, {"word"}},
      {"control symbol apostrophe", "\\'e", true, {"e"}},
      {"digits split a word", "abc123def", true, {"abc", "def"}},
      {"digits only", "123 456", true, {}},
      {"zero byte splits a word", "ab\0cd"s, true, {"ab", "cd"}},
      {"apostrophe and hyphen split", "don't well-known", true, {"don", "t", "well", "known"}},
      {"Czech letters kept", "\x87" "as k\xA9\xA1\x91 \x9F" "uk", true,
       {"\x87" "as", "k\xA9\xA1\x91", "\x9F" "uk"}},
      {"Czech letters split under English", "\x87" "as k\xA9\xA1\x91 \x9F" "uk", false,
       {"as", "k", "uk"}},
      {"accented bytes outside the alphabet split", "m\x84rz \x9D" "x", true, {"m", "rz", "x"}},
      {"control word of Czech letters", "\\\x87" "as word", true, {"word"}},
      {"control word ends at an accent under English", "\\\x87" "as word", false,
       {"as", "word"}},
      {"input ends after a backslash", "word\\", true, {"word"}},
      {"input is a backslash", "\\", true, {}},
      {"input ends inside a comment", "a % tail", true, {"a"}},
      {"input ends inside a control word", "a \\foo", true, {"a"}},
      {"carriage returns never reach the scanner", "ab\r\ncd\r\nef\rgh\r", true,
       {"ab", "cd", "efgh"}},
      {"byte 26 ends the input", "one \x1A two\nthree", true, {"one"}},
      {"byte 26 inside a word", "on\x1A" "e", true, {"on"}},
      {"a 10,000-letter word whole", "x " + long_word + "\ny", true, {"x", long_word, "y"}},
      {"a 10,000-letter word at the end", long_word, true, {long_word}},
      {"a 10,000-letter control word", "\\" + long_word + " after", true, {"after"}},
      {"word across the read block boundary", to_boundary + "across blocks", true,
       {"across", "blocks"}},
      {"control word across the read block boundary", to_boundary + "\\across%c\nend", true,
       {"c", "end"}},
  };
  return cases;
}

// Runs a scanner over `input` from a file: the words it returns, and (when
// `output` is given) what it copied to an attached output file, with `marker`
// written through the same stream right after each returned word.
std::vector<std::string> scan(const std::string& input_file, const std::string* output_file,
                              const char* marker = nullptr) {
  InFile in;
  // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that returns
  // a value.
  EXPECT_TRUE(in.open(input_file.c_str()));
  OutFile out;
  TString scanner("");
  // The scanner gets plain pointers to these local streams. Both are declared before it and so are
  // destroyed after it.
  scanner.in = &in;
  if (output_file) {
    EXPECT_TRUE(out.open(output_file->c_str()));
    scanner.out = &out;
  }
  std::vector<std::string> words;
  while (scanner.getword() == 1) {
    // The text is copied at once, since the next successful getword replaces it.
    words.push_back(scanner.str());
    // Goes directly to the output, so it lands wherever the scanner's copying has got to at this
    // moment. A scanner that had already copied beyond the word would put the mark too late.
    if (marker) out.write(marker);
    // Stops a scanner that keeps reporting words without getting any further; the check for the
    // end below then fails instead of the test hanging.
    if (words.size() > 100000) break;
  }
  EXPECT_EQ(scanner.getword(), 0) << "the end stays the end";
  if (!words.empty()) {
    EXPECT_EQ(scanner.str(), words.back()) << "the last word is kept";
  }
  // The file is closed before returning, because the callers read its contents next.
  if (output_file) {
    EXPECT_TRUE(out.close());
  }
  return words;
}

TEST_F(Strings, ScannerReturnsTheWordsOfRunningText) {
  for (const ScanCase& c : scan_cases()) {
    SCOPED_TRACE(c.name);
    use_rules(c.czech);
    const std::string input = file_with(c.input);
    EXPECT_EQ(scan(input, nullptr), c.words);
  }
}

TEST_F(Strings, ScannerCopiesEveryByteItReads) {
  for (const ScanCase& c : scan_cases()) {
    SCOPED_TRACE(c.name);
    use_rules(c.czech);
    const std::string input = file_with(c.input);
    const std::string output = path("out");
    // The words must be the same as without an output file: copying may not affect scanning.
    EXPECT_EQ(scan(input, &output), c.words);
    // The expected copy is derived from the input because the streams change it: lone carriage
    // returns vanish, line feeds come out as a pair and nothing after byte 26 appears. Comparing
    // inside EXPECT_TRUE keeps a failure from printing texts of more than 64 KiB.
    EXPECT_TRUE(contents(output) == text_mode_copy(c.input))
        << "the copy differs from the input";
  }
}

// Whenever a word is returned, the output ends with that word's last letter: a
// mark written then lands directly behind the word, and taking the marks out again
// leaves the plain copy.
TEST_F(Strings, MarkWrittenAfterEachWordLandsBehindIt) {
  for (const ScanCase& c : scan_cases()) {
    SCOPED_TRACE(c.name);
    use_rules(c.czech);
    const std::string input = file_with(c.input);
    const std::string output = path("out");
    const std::vector<std::string> words = scan(input, &output, "<>");
    const std::string marked = contents(output);

    std::string plain;
    std::size_t from = 0, marks = 0;
    // No input in the table contains "<>", so every hit is a mark. Each round adds the text since
    // the last mark to plain: "alpha<> beta<>" gives alpha, then alpha beta, which must end in the
    // word just returned.
    for (std::size_t at; (at = marked.find("<>", from)) != std::string::npos; from = at + 2) {
      plain += marked.substr(from, at - from);
      // Guards the index below: one mark too many stops the test here instead of reading past the
      // list.
      ASSERT_LT(marks, words.size());
      const std::string& word = words[marks++];
      // The size is checked first because the subtraction is unsigned and would wrap round if
      // plain were shorter than the word.
      EXPECT_TRUE(plain.size() >= word.size() &&
                  plain.compare(plain.size() - word.size(), word.size(), word) == 0)
          << "mark " << marks << " is not behind its word";
      if (at + 2 < marked.size()) {
        // Made unsigned so that Czech letters reach isletter as values above 127 and not as
        // negative numbers. A letter right behind the mark would mean the word was returned before
        // its end.
        const unsigned char after = static_cast<unsigned char>(marked[at + 2]);
        EXPECT_FALSE(after > 0 && isletter(after)) << "mark " << marks << " cuts its word";
      }
    }
    // What follows the last mark, or the whole text if there were no marks, completes the plain
    // copy.
    plain += marked.substr(from);
    EXPECT_EQ(marks, words.size());
    EXPECT_TRUE(plain == text_mode_copy(c.input)) << "taking the marks out leaves no copy";
  }
}

TEST_F(Strings, MarkedTextOfSampleInputs) {
  // Whole outputs written out by hand, independent of text_mode_copy and of the search for marks.
  // Skipped text such as comments and command names is still copied, but gets no mark.
  struct Case {
    const char* name;
    std::string input;
    bool czech;
    std::string marked;
  } cases[] = {
      {"prose with a command, a comment and a percent after digits",
       "Hello, \\emph{world}%note\n50%off\r\nend", true,
       "Hello<>, \\emph{world<>}%note\r\n50%off\r\nend<>"},
      {"control words, control symbols and a zero byte",
       "\\foo%bar baz\n\\\\%no\nab\0cd"s, true, "\\foo%bar<> baz<>\r\n\\\\%no\r\nab<>\0cd<>"s},
      {"Czech word whole", "k\xA9\xA1\x91 ok\n", true, "k\xA9\xA1\x91<> ok<>\r\n"},
      {"Czech word split under English", "k\xA9\xA1\x91 ok\n", false, "k<>\xA9\xA1\x91 ok<>\r\n"},
      {"nothing after byte 26", "a\x1A" "b", true, "a<>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_rules(c.czech);
    const std::string input = file_with(c.input);
    const std::string output = path("out");
    scan(input, &output, "<>");
    EXPECT_EQ(contents(output), c.marked);
  }
}

TEST_F(Strings, ScannerWithoutInputFindsNothing) {
  // No input is attached. The starting text has to survive both failing calls, and getcpy reports
  // the lack of input as -1, where getword gives 0.
  TString scanner("kept");
  EXPECT_EQ(scanner.getword(), 0);
  EXPECT_EQ(scanner.getcpy(), -1);
  EXPECT_STREQ(scanner.str(), "kept");
}

}  // namespace

namespace {

// A random ASCII text of TeX pieces, with each piece's bytes falling on every side
// of the 64 KiB read blocks: words, comments, control words and symbols, carriage
// returns (dropped on reading, so the blocks shift), zero bytes and long words.
std::string random_tex(unsigned seed, std::size_t size) {
  static const char* const kPieces[] = {
      "word", " ", "\n", "\r\n", "\r", "%", "% a comment\n", "\\", "\\emph{", "}", "\\\\",
      "\\%", "50%", "abc123def", "\t", "Ch", "x", "\\foo%", "\\a\\b"};
  // The standard fixes the numbers this generator gives for a seed, and taking remainders avoids
  // the library's distributions, which may differ between systems. A failing seed can therefore be
  // repeated anywhere.
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < size) {
    // Two picks beyond the table stand for pieces that are not fixed strings: with 19 pieces the
    // remainder runs from 0 to 20, where 19 is a run of 1 to 70,000 letters and 20 a zero byte.
    // Neighbouring pieces can also join, as when a lone backslash is followed by word and makes a
    // control word.
    std::size_t pick = random() % (std::size(kPieces) + 2);
    if (pick == std::size(kPieces))
      text += std::string(1 + random() % 70000, 'q');  // a word longer than a block
    else if (pick == std::size(kPieces) + 1)
      text += '\0';
    else
      text += kPieces[pick];
  }
  // The last piece is added whole, so the text may be longer than the size asked for.
  return text;
}

}  // namespace

// The scanner takes 8-bit texts a buffer at a time and UTF-8 texts a character at a
// time; on ASCII texts the two must give the same words and the same copy.
TEST_F(Strings, BlockScannerAgreesWithTheCharacterScanner) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    // At least 300,000 characters means more than four blocks of 65,536 in the generated text, so
    // several boundaries fall at places that vary with the seed.
    const std::string input = file_with(random_tex(seed, 300000));
    const std::string by_blocks_file = path("blocks.out");
    const std::string by_characters_file = path("characters.out");
    const std::vector<std::string> by_blocks = scan(input, &by_blocks_file, "<>");
    // The same input file is scanned again with only this switch changed, so a difference can come
    // only from the way of scanning. It is set back before the comparisons, and the next seed
    // starts with 8-bit scanning.
    use_utf8 = 1;
    const std::vector<std::string> by_characters = scan(input, &by_characters_file, "<>");
    use_utf8 = 0;
    EXPECT_EQ(by_blocks, by_characters);
    // The marks are part of both files, so this also compares where each scanner stood in its
    // copying when it returned a word.
    EXPECT_TRUE(contents(by_blocks_file) == contents(by_characters_file));
  }
}
