// Where the TeX-aware scanner says each word stands (WordPlace): in an emphasis, a
// title or a definition, at a sentence's start, in which section; and the rule
// properties that tell it so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scratch_dir.h"
#include "tex/rulelang.h"
#include "tex/texdefs.h"
#include "tex/texscan.h"

namespace {

// A word's place as letters: e emphasised, t title, d definition, s sentence start,
// then the section.
std::string place_of(const std::string& word, const WordPlace& place) {
  std::string letters = word + ":";
  if (place.emphasised) letters += 'e';
  if (place.in_title) letters += 't';
  if (place.in_definition) letters += 'd';
  if (place.begins_sentence) letters += 's';
  return letters + std::to_string(place.section);
}

struct PlaceCase {
  const char* name;
  std::string input;
  std::vector<std::string> places;  // place_of() of each word, in order
};

class WordPlaces : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    use_rules(false);
  }

  std::vector<std::string> places(const std::string& input, const TexRules& rules) {
    InFile in;
    EXPECT_TRUE(in.open(file_with(input).c_str()));
    TexScanner scanner(in, nullptr, rules);
    std::vector<std::string> found;
    while (scanner.getword()) found.push_back(place_of(scanner.str(), scanner.place()));
    return found;
  }
};

TEST_F(WordPlaces, FromTheRulesAroundEachWord) {
  TexRules rules;
  const std::vector<PlaceCase> cases = {
      {"emphasis commands", "An \\emph{a \\textbf{b}} c \\textsc{d}",
       {"An:s0", "a:e0", "b:e0", "c:0", "d:e0"}},
      {"a declaration holds to its group's end", "{x \\em y {z}} w \\bf v",
       {"x:s0", "y:e0", "z:e0", "w:0", "v:0"}},
      {"sections count at \\chapter and \\section, not \\subsection",
       "a \\chapter{B} c \\section*{D} e \\subsection{F} g",
       {"a:s0", "B:t1", "c:s1", "D:t2", "e:s2", "F:t2", "g:s2"}},
      {"definitions", "\\begin{definition}[Tree] a\\end{definition} b",
       {"Tree:tds0", "a:ds0", "b:0"}},
      {"sentences begin behind '.', '?', '!' and a blank line", "A b. C d? E f! G\n\nH i, J",
       {"A:s0", "b:0", "C:s0", "d:0", "E:s0", "f:0", "G:s0", "H:s0", "i:0", "J:0"}},
      {"and behind titles, items and environments' beginnings",
       "\\section{A B} C d \\begin{itemize}\\item E \\item[F] G\\end{itemize}",
       {"A:ts1", "B:t1", "C:s1", "d:1", "E:s1", "F:t1", "G:s1"}},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(places(c.input, rules), c.places);
  }
}

// A macro whose body puts its argument into an emphasis emphasises, one that puts it
// into a section's title or steps a chapter's or section's counter begins a section,
// and \let copies what the target says.
TEST_F(WordPlaces, LearnedFromTheBooksDefinitions) {
  const std::string definitions =
      "\\newcommand\\define[1]{\\textbf{#1}}\n"
      "\\newcommand\\mychap[1]{\\chapter{#1}\\label{x}}\n"
      "\\let\\stress\\emph\n"
      "\\newtheorem{defi}{Definice}\n\\newtheorem{thm}{Theorem}\n"
      "\\def\\sec#1\\par{\\global\\advance\\secno by 1 \\bigskip}\n"
      "\\def\\subsec#1\\par{\\global\\advance\\subsecno by 1 \\medskip}\n";
  TexDefinitions found;
  found.read_file(file_with(definitions, "defs.tex"));
  TexRules rules;
  found.add_rules(rules);
  EXPECT_EQ(places("a \\define{b} \\mychap{C} d \\stress{e} "
                   "\\begin{defi} f\\end{defi} \\begin{thm} g\\end{thm}"
                   "\\sec H\\par i \\subsec J\\par k",
                   rules),
            (std::vector<std::string>{"a:s0", "b:e0", "C:t1", "d:s1", "e:e1", "f:ds1", "g:s1", "i:2",
                                      "k:2"}));
}

struct PropertyCase {
  const char* name;
  std::string line;
  unsigned char properties;
  const char* reason;  // null for a good line
};

TEST(RuleProperties, ReadBehindTheActionOrTheBody) {
  const std::vector<PropertyCase> cases = {
      {"a property alone", "\\emph (emphasis): text", kEmphasisProperty, nullptr},
      {"an action and a property", "\\section (title, section): star title", kSectioningProperty,
       nullptr},
      {"a body and a property", "{defn} (text, definition): [title]", kDefinitionProperty, nullptr},
      {"several properties, blanks around", "\\x ( emphasis ,definition )",
       kEmphasisProperty | kDefinitionProperty, nullptr},
      {"an index command", "\\idx (index): raw", kIndexEntryProperty, nullptr},
      {"two actions", "\\x (title, box)", 0,
       "after the action or the body come properties: emphasis, section, definition, index"},
      {"an unknown word", "\\x (emphasis, loud)", 0,
       "after the action or the body come properties: emphasis, section, definition, index"},
  };
  for (const PropertyCase& c : cases) {
    SCOPED_TRACE(c.name);
    RuleLine rule;
    const char* reason = parse_rule_line(c.line, rule);
    if (c.reason) {
      ASSERT_NE(reason, nullptr);
      EXPECT_STREQ(reason, c.reason);
    } else {
      EXPECT_EQ(reason, nullptr) << reason;
      EXPECT_EQ(rule.properties, c.properties);
    }
  }
}

}  // namespace
