/*
 * Holds two tables, from command names and from environment names to their rules, and answers each
 * lookup with the entry found or a shared default. Lines of the built-in text and of a rules file
 * take the same path: parsed, then stored by kind, with the section carried from line to line.
 * Definitions come in by a separate entry that lets some built-in rules stand. The tables are
 * keyed by views, so the bytes of a name must outlive them; names from elsewhere than the built-in
 * text are therefore copied first.
 */
#include "tex/texrules.h"

#include <algorithm>
#include <cstring>

#include "charclass.h"
#include "messages.h"
#include "tex/rulelang.h"
#include "tex/texbuiltins.h"
#include "textstream.h"

TexRules* tex_rules = nullptr;

const ArgumentList& index_arguments() {
  static const ArgumentList kIndex = {{ArgumentKind::kOptionalName, {}}, {ArgumentKind::kRaw, {}}};
  return kIndex;
}

TexRules::TexRules() {
  const std::string_view text = built_in_rules_text();
  RuleSection section = RuleSection::kAlways;
  unsigned long number = 0;
  // A last line without a newline ends at the text's size: for "a\nb" start goes 0, 2, 4, and 4 is
  // past size 3, so the loop stops.
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    ++number;
    // The text is compiled in and tested: a bad line is a fault of the build.
    if (const char* reason = add_rule_line(text.substr(start, end - start), section, true))
      fail_bad_rule("of the built-in rules", number, reason);
    start = end + 1;
  }
}

// Replaces the whole rule and clears built_in, so a caller that wants the mark must set it
// afterwards. The name is stored as a view, not copied.
void TexRules::set_command(std::string_view name, CommandAction action,
                           const ArgumentList& arguments, unsigned char properties) {
  const bool titles = action != CommandAction::kVerbatimTo && has_title(arguments);
  commands_[name] = CommandRule{action, arguments, titles, false, properties};
}

void TexRules::set_environment(std::string_view name, EnvironmentBody body,
                               const ArgumentList& arguments, unsigned char properties) {
  environments_[name] = EnvironmentRule{body, arguments, properties};
}

void TexRules::define_command(std::string_view name, CommandAction action,
                              const ArgumentList& arguments, bool declares_parameters,
                              unsigned char properties) {
  auto found = commands_.find(name);
  // A definition without parameters tells nothing of the arguments, so the built-in rule stays.
  // Once a built-in rule has been replaced, its mark is gone and further definitions pass these
  // checks.
  if (found != commands_.end() && found->second.built_in && !declares_parameters) return;
  if (found != commands_.end() && found->second.built_in &&
      found->second.action != CommandAction::kArguments &&
      found->second.action != CommandAction::kTitle)
    return;
  // A macro of the book in place of a built-in one keeps what the built-in one said of
  // its words: a \section of the author's still begins a section.
  if (found != commands_.end() && found->second.built_in) properties |= found->second.properties;
  set_command(keep(name), action, arguments, properties);
}

void TexRules::define_environment(std::string_view name, EnvironmentBody body,
                                  const ArgumentList& arguments, unsigned char properties) {
  set_environment(keep(name), body, arguments, properties);
}

void TexRules::add_verbatim_character(unsigned char c) {
  // The string serves as a set: a byte added twice is held once. Both search and append cast to
  // char, so bytes above 127 compare equal too.
  if (verbatim_characters_.find(static_cast<char>(c)) == std::string::npos)
    verbatim_characters_ += static_cast<char>(c);
}

void TexRules::add_active_character(unsigned char c) {
  if (active_characters_.find(static_cast<char>(c)) == std::string::npos)
    active_characters_ += static_cast<char>(c);
}

void TexRules::define_active_character(unsigned char c, const ArgumentList& arguments) {
  add_active_character(c);
  active_rules_[c] = CommandRule{CommandAction::kArguments, arguments, has_title(arguments), false};
}

const CommandRule* TexRules::active_rule(unsigned char c) const {
  auto found = active_rules_.find(c);
  return found == active_rules_.end() ? nullptr : &found->second;
}

// A deque doesn't move its elements when it grows at the end, so views returned earlier stay
// valid; in a vector, short strings would move and leave their keys dangling.
std::string_view TexRules::keep(std::string_view text) {
  if (text.empty()) return {};
  kept_.emplace_back(text);
  return kept_.back();
}

const CommandRule& TexRules::command(std::string_view name) const {
  static const CommandRule kDefault{
      CommandAction::kArguments, {{ArgumentKind::kAnyTitles, {}}}, true, false};
  static const CommandRule kIndexLike{CommandAction::kArguments, index_arguments(), false, false,
                                      kIndexEntryProperty};
  auto found = commands_.find(name);
  // A rule of its own comes before the test of the name, so a defined \myindex reads what its
  // definition says.
  if (found != commands_.end()) return found->second;
  // The author's own index macros (\indexdef, \myindex) take an entry like \index.
  return name.find("index") != std::string_view::npos ? kIndexLike : kDefault;
}

const EnvironmentRule& TexRules::environment(std::string_view name) const {
  static const EnvironmentRule kDefault;
  auto found = environments_.find(name);
  return found == environments_.end() ? kDefault : found->second;
}

const char* TexRules::add_rule_line(std::string_view line, RuleSection& section, bool built_in) {
  RuleLine rule;
  if (const char* reason = parse_rule_line(line, rule)) return reason;
  switch (rule.kind) {
    case RuleLine::Kind::kNothing:
      return nullptr;
    case RuleLine::Kind::kSection:
      section = rule.section;
      return nullptr;
    case RuleLine::Kind::kCommands:
      for (std::string_view name : rule.names) add_command(name, rule, section, built_in);
      return nullptr;
    case RuleLine::Kind::kEnvironments:
      // Environment rules take effect at once whatever the section; only command rules can wait
      // for OPmac.
      for (std::string_view name : rule.names)
        set_environment(own(name), rule.body, rule.arguments, rule.properties);
      return nullptr;
  }
  return nullptr;
}

void TexRules::add_command(std::string_view name, const RuleLine& rule, RuleSection section,
                           bool built_in) {
  name = own(name);
  if (section == RuleSection::kOpmac) {
    // Kept even when OPmac is already on, since add_opmac_rules() goes through the whole list in
    // order and a later rule for a name must win there too.
    opmac_rules_.push_back({name, rule.action, rule.arguments, rule.properties});
    if (opmac_on_) set_command(name, rule.action, rule.arguments, rule.properties);
    return;
  }
  set_command(name, rule.action, rule.arguments, rule.properties);
  if (built_in) commands_[name].built_in = true;
}

std::string_view TexRules::own(std::string_view text) {
  // What stands in the built-in rules' text stays there: it lives as long as the run.
  const std::string_view built_in = built_in_rules_text();
  // Tells by address, not by content, whether the name lies in the built-in text. Names from
  // load() point into a line buffer that is reused for the next line, so they must be copied.
  if (text.data() >= built_in.data() && text.data() + text.size() <= built_in.data() + built_in.size())
    return text;
  return keep(text);
}

void TexRules::add_opmac_rules() {
  opmac_on_ = true;
  // Passing true for declared parameters lets these rules replace built-in ones that only read
  // arguments or a title; those with another action still stay.
  for (const OpmacRule& rule : opmac_rules_)
    define_command(rule.name, rule.action, rule.arguments, true, rule.properties);
}

void TexRules::load(const char* name) {
  InFile file;
  if (!file.open(name)) fail_open_rules(name);
  std::string line;
  unsigned long number = 0;
  RuleSection section = RuleSection::kAlways;
  for (bool more = true; more;) {
    line.clear();
    int c;
    while ((c = file.get()) >= 0 && c != '\n') line += static_cast<char>(c);
    // Checked before the line is parsed, so that a line cut short by a read error is not taken for
    // a rule.
    if (file.bad()) fail_read();
    more = c == '\n';
    if (!more && line.empty()) break;
    ++number;
    if (const char* reason = add_rule_line(line, section, false))
      fail_bad_rule(name, number, reason);
  }
}
