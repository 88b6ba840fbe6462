// The lines of a makeindex input file read apart and written again.
#include <gtest/gtest.h>

#include <string>

#include "idxentry.h"

namespace {

// Each line is parsed twice, into a fresh entry and into one with earlier contents, and both are
// written back. An accepted line must return byte for byte, so blanks before the brace and text
// behind the page have to survive in the entry.
TEST(IndexEntry, EveryLineKindComesBackAsItWas) {
  struct Case {
    const char* name;
    std::string line;
    // Levels split at an unquoted `!` ahead of the bar, even inside braces: `a{!}b` gives two, the
    // first being `a{`.
    std::size_t levels;  // 0: no entry
    std::string first_text;
    // Starts with the bar itself and takes in the specials behind it, so `a|see{b!c@d}` still has
    // one level.
    std::string encapsulator;
  } cases[] = {
      {"plain", "\\indexentry{abc}{12}", 1, "abc", ""},
      {"sort and text", "\\indexentry{abc@\\emph{abc}}{3}", 1, "\\emph{abc}", ""},
      {"three levels", "\\indexentry{a!b@B!c}{iv}", 3, "a", ""},
      {"encapsulator", "\\indexentry{a|textbf}{1}", 1, "a", "|textbf"},
      {"range open", "\\indexentry{a!b|(}{1}", 2, "a", "|("},
      {"range close", "\\indexentry{a!b|)}{9}", 2, "a", "|)"},
      {"see with its own braces and specials", "\\indexentry{a|see{b!c@d}}{1}", 1, "a", "|see{b!c@d}"},
      {"hyperpage", "\\indexentry{a|hyperpage}{1}", 1, "a", "|hyperpage"},
      {"quoted specials", "\\indexentry{a\"!b\"@c\"|d}{1}", 1, "a\"!b\"@c\"|d", ""},
      {"escaped quote", "\\indexentry{M\\\"uller}{1}", 1, "M\\\"uller", ""},
      {"escaped braces are not counted", "\\indexentry{a\\{b}{1}", 1, "a\\{b", ""},
      {"specials inside braces still split", "\\indexentry{a{!}b}{1}", 2, "a{", ""},
      {"blanks around the command", "  \\indexentry  {a}{1}", 1, "a", ""},
      {"page of any text", "\\indexentry{a}{\\textit{xii}} % note", 1, "a", ""},
      {"a fourth level is refused", "\\indexentry{a!b!c!d}{1}", 0, "", ""},
      {"a second at sign is refused", "\\indexentry{a@b@c}{1}", 0, "", ""},
      {"no closing brace", "\\indexentry{a{b}{1", 0, "", ""},
      {"another command", "\\glossaryentry{a}{1}", 0, "", ""},
      {"no brace", "\\indexentry a", 0, "", ""},
      {"empty line", "", 0, "", ""},
  };
  IndexEntry reused;  // holds the entry of the case before
  for (const Case& c : cases) {
    IndexEntry entry;
    // After `a!b@B!c` this entry is filled from `a|textbf`; levels left over from the earlier case
    // would show in the line written back.
    const bool parsed = parse_index_line(c.line, reused);
    ASSERT_EQ(parse_index_line(c.line, entry), parsed) << c.name;
    // A refused line counts as 0 whatever the entry holds, so its contents after a failed parse
    // are left open.
    ASSERT_EQ(parsed ? entry.levels.size() : 0, c.levels) << c.name;
    if (!parsed) continue;
    EXPECT_EQ(entry.levels.front().text, c.first_text) << c.name;
    EXPECT_EQ(entry.encapsulator, c.encapsulator) << c.name;
    std::string line, again;
    append_index_line(entry, line);
    append_index_line(reused, again);
    EXPECT_EQ(line, c.line) << c.name;
    EXPECT_EQ(again, c.line) << c.name << ", read into an entry used before";
  }
}

// Order matters as well as number: `}a{` has one brace of each kind and still fails. A brace
// behind a backslash or a quote is plain text.
TEST(IndexEntry, BracesOfAPart) {
  struct Case {
    const char* name;
    std::string part;
    bool balance;
  } cases[] = {
      {"none", "abc", true},
      {"nested", "{a{b}}", true},
      {"an open one", "a{b", false},
      {"a close before its open", "}a{", false},
      {"escaped", "a\\{", true},
      {"quoted", "a\"}", true},
  };
  for (const Case& c : cases) EXPECT_EQ(braces_balance(c.part), c.balance) << c.name;
}

}  // namespace
