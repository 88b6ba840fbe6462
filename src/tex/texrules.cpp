#include "tex/texrules.h"

#include <algorithm>
#include <cstring>

#include "charclass.h"
#include "messages.h"
#include "tex/texbuiltins.h"
#include "textstream.h"

TexRules* tex_rules = nullptr;

namespace {

using E = EnvironmentBody;

// The words of a line, split at blanks and tabs.
std::deque<std::string> words_of(const std::string& line) {
  std::deque<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// "\name" with a name of ASCII letters and '@'; gives the name without its backslash.
bool command_name(const std::string& word, std::string& name) {
  if (word.size() < 2 || word[0] != '\\') return false;
  for (std::size_t i = 1; i < word.size(); ++i)
    if (!is_ascii_letter(word[i]) && word[i] != '@') return false;
  name = word.substr(1);
  return true;
}

bool environment_name(const std::string& word) {
  for (char c : word)
    if (c == '{' || c == '}' || c == '\\' || c == '%' || static_cast<unsigned char>(c) < 0x20)
      return false;
  return !word.empty();
}

}  // namespace

TexRules::TexRules() {
  for (std::size_t i = 0; i < kBuiltInCommandCount; ++i) {
    const BuiltInCommand& rule = kBuiltInCommands[i];
    set_command(rule.name, rule.action, rule.arguments);
    commands_[rule.name].built_in = true;
  }
  for (std::size_t i = 0; i < kBuiltInEnvironmentCount; ++i) {
    const BuiltInEnvironment& rule = kBuiltInEnvironments[i];
    set_environment(rule.name, rule.body, rule.arguments);
  }
}

std::size_t argument_length(std::string_view arguments, std::size_t i) {
  const char kind = arguments[i];
  if ((kind != 'l' && kind != 'd') || i + 1 >= arguments.size()) return 1;
  return std::min(arguments.size() - i, 2 + static_cast<std::size_t>(
                                               static_cast<unsigned char>(arguments[i + 1])));
}

bool has_title_argument(std::string_view arguments) {
  for (std::size_t i = 0; i < arguments.size(); i += argument_length(arguments, i))
    if (arguments[i] == 'T' || arguments[i] == 't' || arguments[i] == 'g') return true;
  return false;
}

void TexRules::set_command(std::string_view name, CommandAction action, std::string_view arguments) {
  const bool titles = action != CommandAction::kVerbatimTo && has_title_argument(arguments);
  commands_[name] = CommandRule{action, arguments, titles};
}

void TexRules::set_environment(std::string_view name, EnvironmentBody body,
                               std::string_view arguments) {
  environments_[name] = EnvironmentRule{body, arguments};
}

void TexRules::define_command(std::string_view name, CommandAction action,
                              std::string_view arguments, bool declares_parameters) {
  auto found = commands_.find(name);
  if (found != commands_.end() && found->second.built_in && !declares_parameters) return;
  if (found != commands_.end() && found->second.built_in &&
      found->second.action != CommandAction::kArguments &&
      found->second.action != CommandAction::kTitle)
    return;
  set_command(keep(name), action, keep(arguments));
}

void TexRules::define_environment(std::string_view name, EnvironmentBody body,
                                  std::string_view arguments) {
  set_environment(keep(name), body, keep(arguments));
}

void TexRules::add_verbatim_character(unsigned char c) {
  if (verbatim_characters_.find(static_cast<char>(c)) == std::string::npos)
    verbatim_characters_ += static_cast<char>(c);
}

void TexRules::add_active_character(unsigned char c) {
  if (active_characters_.find(static_cast<char>(c)) == std::string::npos)
    active_characters_ += static_cast<char>(c);
}

std::string_view TexRules::keep(std::string_view text) {
  kept_.emplace_back(text);
  return kept_.back();
}

const CommandRule& TexRules::command(std::string_view name) const {
  static const CommandRule kDefault{CommandAction::kArguments, "g", true};
  static const CommandRule kIndexLike{CommandAction::kArguments, "or", false};
  auto found = commands_.find(name);
  if (found != commands_.end()) return found->second;
  // The author's own index macros (\indexdef, \myindex) take an entry like \index.
  return name.find("index") != std::string_view::npos ? kIndexLike : kDefault;
}

const EnvironmentRule& TexRules::environment(std::string_view name) const {
  static const EnvironmentRule kDefault;
  auto found = environments_.find(name);
  return found == environments_.end() ? kDefault : found->second;
}

const char* TexRules::add_rule_line(const std::string& line) {
  std::deque<std::string> words = words_of(line);
  if (words.empty() || words[0][0] == '%' || words[0][0] == '#') return nullptr;
  const std::string& kind = words[0];
  std::string name;
  if (kind == "arguments") {
    if (words.size() < 2 || !command_name(words[1], name))
      return "a command is a backslash followed by letters";
    if (words.size() < 3 || words[2].size() != 1 || words[2][0] < '1' || words[2][0] > '9')
      return "the number of arguments is a digit from 1 to 9";
    if (words.size() > 3) return "there is more on the line than the rule";
    std::string arguments(static_cast<std::size_t>(words[2][0] - '0'), 'n');
    set_command(keep(name), CommandAction::kArguments, keep(arguments));
    return nullptr;
  }
  if (kind == "title") {
    if (words.size() < 2 || !command_name(words[1], name))
      return "a command is a backslash followed by letters";
    if (words.size() > 2) return "there is more on the line than the rule";
    set_command(keep(name), CommandAction::kTitle, "*T");
    return nullptr;
  }
  if (kind == "environment" || kind == "verbatim") {
    if (words.size() < 2 || !environment_name(words[1]))
      return "an environment is a name without braces or backslashes";
    if (words.size() > 2) return "there is more on the line than the rule";
    set_environment(keep(words[1]), kind == "verbatim" ? E::kVerbatim : E::kNoText, "o");
    return nullptr;
  }
  return "the rule is none of arguments, environment, verbatim, title";
}

void TexRules::load(const char* name) {
  InFile file;
  if (!file.open(name)) fail_open_rules(name);
  std::string line;
  unsigned long number = 0;
  for (bool more = true; more;) {
    line.clear();
    int c;
    while ((c = file.get()) >= 0 && c != '\n') line += static_cast<char>(c);
    if (file.bad()) fail_read();
    more = c == '\n';
    if (!more && line.empty()) break;
    ++number;
    if (const char* reason = add_rule_line(line)) fail_bad_rule(name, number, reason);
  }
}
