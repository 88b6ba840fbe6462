// The rule language: what a line of rules says, why a bad one is bad, and the
// sections of a rules file.
#include "tex/rulelang.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scratch_dir.h"

using namespace std::string_literals;

namespace {

using Kind = RuleLine::Kind;
using A = CommandAction;
using E = EnvironmentBody;

// A row pairs one line of rules with all that parse_rule_line must store for it. All fields are
// compared in all rows, so a command row also pins the body (kText) and an environment row the
// action (kArguments), which the line itself does not set.
struct LineCase {
  const char* name;
  std::string line;
  Kind kind;
  // In the order of the line, without the leading backslash or the braces: `\my@cmd \\` gives
  // "my@cmd" and a single backslash.
  std::vector<std::string> names;
  A action;
  E body;
  // Where an argument names bytes, they follow its letter in quotes, and a doubled quote is shown
  // as the one byte it means: `"""x"` on the line is a quote and an x, so the letters are `l""x"`.
  std::string arguments;  // the argument letters
};

// The keyword forms at the end of the table fill the same RuleLine as the backslash and brace
// forms. `arguments \ref 3` becomes "nnn", three times the letter that `name` gives, so code that
// uses a rule need not know which form it was written in.
TEST(RuleLanguage, ReadsWhatALineSays) {
  const std::vector<LineCase> cases = {
      {"a blank line", " \t", Kind::kNothing, {}, A::kArguments, E::kText, ""},
      {"a comment", "% \\x: bad", Kind::kNothing, {}, A::kArguments, E::kText, ""},
      {"a command without arguments", "\\relax", Kind::kCommands, {"relax"}, A::kArguments,
       E::kText, ""},
      {"several commands, one rule", "\\cite \\citep:\tstar name", Kind::kCommands,
       {"cite", "citep"}, A::kArguments, E::kText, "*n"},
      {"'@' in a control word, a control symbol", "\\my@cmd \\\\: [name]", Kind::kCommands,
       {"my@cmd", "\\"}, A::kArguments, E::kText, "o"},
      {"an action with blanks, a comment behind", "\\[ (math   open) % display", Kind::kCommands,
       {"["}, A::kMathOpen, E::kText, ""},
      {"an action and arguments", "\\font (font): command number file", Kind::kCommands,
       {"font"}, A::kFont, E::kText, "c#f"},
      {"verbatim up to the bytes named", "\\begcode (verbatim to \\endcode)", Kind::kCommands,
       {"begcode"}, A::kVerbatimTo, E::kText, "d\"\\endcode\""},
      {"literal and delimited bytes, a blank and a quote among them",
       "\\caption: \"/\" until \" \" \"\"\"x\" until \"\\par\"", Kind::kCommands, {"caption"},
       A::kArguments, E::kText, "l\"/\"d\" \"l\"\"x\"d\"\\par\""s},
      {"a quoted '%' is no comment", "\\pc: until \"%\"", Kind::kCommands, {"pc"},
       A::kArguments, E::kText, "d\"%\""},
      {"the argument kinds that name bytes",
       "\\x: title-until \"|\" verbatim-until \"!\" maybe \"+\" optional \"()\" embellishments \"_^\" "
       "optional-title \"<>\"",
       Kind::kCommands, {"x"}, A::kArguments, E::kText, "D\"|\"V\"!\"q\"+\"u\"()\"e\"_^\"U\"<>\""},
      {"an action that follows category codes", "\\catcode (catcode)", Kind::kCommands,
       {"catcode"}, A::kCatcode, E::kText, ""},
      {"environments with a body and arguments", "{minted} {minted*} (verbatim): [name] name",
       Kind::kEnvironments, {"minted", "minted*"}, A::kArguments, E::kVerbatim, "on"},
      {"an environment's text body", "{box}", Kind::kEnvironments, {"box"}, A::kArguments,
       E::kText, ""},
      {"a section", "[opmac]", Kind::kSection, {}, A::kArguments, E::kText, ""},
      {"the first rules: arguments", "arguments \\ref 3", Kind::kCommands, {"ref"},
       A::kArguments, E::kText, "nnn"},
      {"the first rules: title", "title \\mychapter", Kind::kCommands, {"mychapter"}, A::kTitle,
       E::kText, "*T"},
      {"the first rules: environment", "environment algo", Kind::kEnvironments, {"algo"},
       A::kArguments, E::kNoText, "o"},
      {"the first rules: verbatim", "  verbatim code", Kind::kEnvironments, {"code"},
       A::kArguments, E::kVerbatim, "o"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new RuleLine for each row, so that no names or arguments of the row before can make a
    // comparison pass.
    RuleLine rule;
    // A null result means the line was accepted. ASSERT leaves the test at a refused line, since
    // the fields compared below would then say nothing about it.
    ASSERT_EQ(parse_rule_line(c.line, rule), nullptr);
    EXPECT_EQ(rule.kind, c.kind);
    // The names are views into c.line, which outlives the rule here; they are copied into strings
    // only to be comparable with the table.
    EXPECT_EQ(std::vector<std::string>(rule.names.begin(), rule.names.end()), c.names);
    EXPECT_EQ(rule.action, c.action);
    EXPECT_EQ(rule.body, c.body);
    EXPECT_EQ(letters_of(rule.arguments), c.arguments);
  }
}

// The quoted strings try both ends of the range 1 to 255: `""` holds no byte, and the string of
// 256 letters is one over the limit.
TEST(RuleLanguage, SaysWhyABadLineIsBad) {
  const struct {
    std::string line;
    const char* reason;
  } cases[] = {
      {"\\", "a command is a backslash followed by letters or by one other byte"},
      {"\\x \\ ", "a command is a backslash followed by letters or by one other byte"},
      {"{a{b}", "an environment is a name without braces or backslashes"},
      {"{}", "an environment is a name without braces or backslashes"},
      {"{open", "an environment is a name without braces or backslashes"},
      {"\\x {y}", "a rule names commands or environments, not both"},
      {"\\x (math", "the parenthesis is not closed"},
      {"\\x (bold)", "the action is none of"},
      {"\\x (verbatim to)", "the action is none of"},
      {"\\x (verbatim to \\end x)", "the action is none of"},
      {"\\x (verbatim to \\endx): name", "verbatim to END reads no arguments"},
      {"{x} (bold)", "the body is none of text, math, no text, verbatim"},
      {"\\x name", "the arguments follow a colon"},
      {"\\x: name (title)", "an argument is none of"},
      {"\\x: names", "an argument is none of"},
      {"\\x: until name", "an argument is none of"},
      {"\\x: \"a\"b", "an argument is none of"},
      {"\\x: maybe star", "an argument is none of"},
      {"\\x: optional \"(\"", "optional \"BYTES\" and optional-title \"BYTES\" name two bytes"},
      {"\\x: verbatim-until \"||\"", "verbatim-until \"BYTES\" names one byte"},
      {"\\x: \"\"", "a quoted string holds 1 to 255 bytes"},
      {"\\x: \"open", "a quoted string holds 1 to 255 bytes"},
      {"\\x: \"" + std::string(256, 'a') + "\"", "a quoted string holds 1 to 255 bytes"},
      {"[latex]", "the section is none of [always], [opmac]"},
      {"[opmac", "the section is none of [always], [opmac]"},
      {"[opmac] \\x", "there is more on the line than the rule"},
      // The first rules say it as they always did.
      {"macro \\x 1", "the rule is none of arguments, environment, verbatim, title"},
      {"arguments \\x 0", "the number of arguments is a digit from 1 to 9"},
      {"title section", "a command is a backslash followed by letters"},
      {"arguments \\x2 1", "a command is a backslash followed by letters"},
      {"verbatim {code}", "an environment is a name without braces or backslashes"},
      {"environment code x", "there is more on the line than the rule"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    RuleLine rule;
    const char* reason = parse_rule_line(c.line, rule);
    // The assertion must come before the next line, because building a std::string from a null
    // pointer is undefined.
    ASSERT_NE(reason, nullptr);
    // Searching backwards from position 0 finds the text only at the very start, so this is a test
    // for a prefix. A row may therefore stop before the list of choices, as "the action is none
    // of" does.
    EXPECT_EQ(std::string(reason).rfind(c.reason, 0), 0u) << reason;
  }
}

// Every byte in every place of a rule gives a rule or a reason, never a read past
// the line.
TEST(RuleLanguage, AnyByteAnywhereGivesARuleOrAReason) {
  // Each prefix stops the parser at another place: at the start of a line, behind a backslash, in
  // a name, in a parenthesis, inside a quoted string and so on. The 14 prefixes with 256 bytes
  // each make 3584 lines.
  const std::string prefixes[] = {"", "\\", "\\x", "\\x ", "\\x (", "\\x: ", "\\x: \"",
                                  "\\x: until ", "\\x: optional ", "\\x: optional \"(", "{",
                                  "{x} (", "[", "arguments \\x "};
  for (const std::string& prefix : prefixes)
    for (int byte = 0; byte < 256; ++byte) {
      // The line needs a name of its own, as the views in rule.names point into it and are checked
      // below. Byte 0 is part of the string like any other byte.
      const std::string line = prefix + static_cast<char>(byte);
      RuleLine rule;
      // The result is ignored because a rule and a reason are both right answers here; what counts
      // is where the names point.
      parse_rule_line(line, rule);
      // The names are checked after a refused line too. A view may end exactly at the end of the
      // line, hence the comparison that allows equality.
      for (std::string_view name : rule.names) {
        EXPECT_GE(name.data(), line.data());
        EXPECT_LE(name.data() + name.size(), line.data() + line.size());
      }
    }
}

// TexRules::load takes the name of a file, so these tests need a real one on disk.
class RulesFileSections : public ScratchDir {};

// The OPmac section of a rules file holds once the switch is on, before or after
// the file is read; [always] returns to the rules of every book.
TEST_F(RulesFileSections, OpmacRulesWaitForTheSwitch) {
  // `\chap` is also the name of a built-in OPmac rule, while `\mine` and `\other` are the file's
  // own. That lets the checks below tell the file's rules from the built-in ones.
  const std::string rules_file =
      file_with("[opmac]\n\\chap: name\n\\mine: text\n[always]\n\\other: raw\n", "rules");
  struct {
    const char* name;
    bool switch_first;
  } cases[] = {{"switched on before", true}, {"switched on after", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Switching on the OPmac rules changes the object, so each order of calls starts from a new
    // one.
    TexRules rules;
    if (c.switch_first) rules.add_opmac_rules();
    rules.load(rules_file.c_str());
    EXPECT_EQ(letters_of(rules.command("other").arguments), "r");
    // When the file is read first, its [opmac] rules must stay unknown until the switch; when the
    // switch came first, they hold at once.
    EXPECT_EQ(rules.knows_command("mine"), c.switch_first);
    if (!c.switch_first) rules.add_opmac_rules();
    EXPECT_EQ(letters_of(rules.command("mine").arguments), "a");
    EXPECT_EQ(letters_of(rules.command("chap").arguments), "n");  // the file's rule, not the built-in one
    // The file says nothing of `\sec`, so this rule can only come from add_opmac_rules: the
    // built-in rules must be there beside the file's.
    EXPECT_EQ(letters_of(rules.command("sec").arguments), "d\"\\par\"");
  }
}

}  // namespace
