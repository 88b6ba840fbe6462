/*
 * Turns one line of a rules file into a RuleLine, returning nullptr when the line is good and a
 * constant message when it is not. parse_rule_line clears the result and looks at the first byte
 * that is not blank: a backslash, brace or bracket hands the line to LineParser, and other text
 * goes to parse_keyword_rule, which works on words already split. LineParser moves one position
 * through the line: a section in brackets, or names, then an optional parenthesis, then an
 * optional colon with arguments. Words are looked up in the constant tables, so those tables
 * define the vocabulary.
 */
#include "tex/rulelang.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

#include "charclass.h"

namespace {

using A = CommandAction;
using E = EnvironmentBody;

using K = ArgumentKind;

// The argument kinds by name.
constexpr std::pair<std::string_view, ArgumentKind> kArgumentNames[] = {
    {"star", K::kStar},            {"[name]", K::kOptionalName},   {"[text]", K::kOptionalText},
    {"[title]", K::kOptionalTitle}, {"(name)", K::kParenthesisName}, {"text", K::kText},
    {"math-text", K::kMathText},   {"name", K::kName},             {"title", K::kTitle},
    {"titles...", K::kAnyTitles},  {"names...", K::kAnyNames},     {"raw", K::kRaw},
    {"verbatim", K::kVerbatim},    {"command", K::kCommand},       {"parameters", K::kParameters},
    {"let", K::kLet},              {"file", K::kFile},             {"number", K::kNumber},
    {"tikz", K::kTikz},
};

// The argument kinds whose name is followed by "BYTES".
constexpr std::pair<std::string_view, ArgumentKind> kQuotedArgumentNames[] = {
    {"until", K::kUntil},         {"title-until", K::kTitleUntil},
    {"verbatim-until", K::kVerbatimUntil}, {"maybe", K::kMaybe},
    {"optional", K::kOptionalUntil}, {"optional-title", K::kOptionalTitleUntil},
    {"embellishments", K::kEmbellishments}, {"fields", K::kFields},
};

// Names of several words are spelled with single blanks, the form joined_words produces. "verbatim
// to END" has no entry because END varies; action_or_body takes it apart after this table has
// failed to match.
constexpr std::pair<std::string_view, CommandAction> kActionNames[] = {
    {"title", A::kTitle},
    {"begin", A::kBegin},
    {"end", A::kEnd},
    {"documentclass", A::kDocumentClass},
    {"end of document", A::kEndOfDocument},
    {"makeatletter", A::kMakeAtLetter},
    {"makeatother", A::kMakeAtOther},
    {"MakeShortVerb", A::kMakeShortVerb},
    {"DeleteShortVerb", A::kDeleteShortVerb},
    {"csname", A::kCsName},
    {"box", A::kBox},
    {"font", A::kFont},
    {"math open", A::kMathOpen},
    {"math close", A::kMathClose},
    {"false conditional", A::kFalseConditional},
    {"catcode", A::kCatcode},
};
// The blank at the end belongs to the prefix: what follows these 12 bytes is END.
constexpr std::string_view kVerbatimTo = "verbatim to ";

// The values are combined with |= into one byte, so naming a property twice changes nothing.
// property_named returns 0 for "no such name", so an entry with the value 0 could not be found.
constexpr std::pair<std::string_view, unsigned char> kPropertyNames[] = {
    {"emphasis", kEmphasisProperty},
    {"section", kSectioningProperty},
    {"definition", kDefinitionProperty},
    {"index", kIndexEntryProperty},
};

constexpr std::pair<std::string_view, EnvironmentBody> kBodyNames[] = {
    {"text", E::kText}, {"math", E::kMath}, {"no text", E::kNoText}, {"verbatim", E::kVerbatim}};

// The reasons a line is bad. Those of the four first rules are worded as they were.
constexpr const char kNotACommand[] = "a command is a backslash followed by letters";
constexpr const char kNotAnEnvironment[] = "an environment is a name without braces or backslashes";
constexpr const char kMore[] = "there is more on the line than the rule";
constexpr const char kBadCommandName[] =
    "a command is a backslash followed by letters or by one other byte";
constexpr const char kMixed[] = "a rule names commands or environments, not both";
constexpr const char kUnclosed[] = "the parenthesis is not closed";
constexpr const char kBadAction[] =
    "the action is none of title, begin, end, documentclass, end of document, makeatletter, "
    "makeatother, MakeShortVerb, DeleteShortVerb, csname, box, font, math open, math close, "
    "false conditional, catcode, verbatim to END";
constexpr const char kBadBody[] = "the body is none of text, math, no text, verbatim";
constexpr const char kBadProperty[] =
    "after the action or the body come properties: emphasis, section, definition, index";
// Also the answer to any leftover text after the names or the parenthesis, as in "\foo text".
constexpr const char kNoColon[] = "the arguments follow a colon";
constexpr const char kBadArgument[] =
    "an argument is none of star, [name], [text], [title], (name), text, math-text, name, title, "
    "titles..., names..., raw, verbatim, command, parameters, let, file, number, tikz, \"BYTES\", "
    "until \"BYTES\", title-until \"BYTES\", verbatim-until \"BYTES\", maybe \"BYTES\", "
    "optional \"BYTES\", optional-title \"BYTES\", embellishments \"BYTES\"";
constexpr const char kBadVerbatimUntil[] = "verbatim-until \"BYTES\" names one byte";
constexpr const char kBadOptional[] =
    "optional \"BYTES\" and optional-title \"BYTES\" name two bytes, the opening and the closing one";
constexpr const char kBadLiteral[] = "a quoted string holds 1 to 255 bytes and ends with a quote";
constexpr const char kVerbatimArguments[] = "verbatim to END reads no arguments";
constexpr const char kBadSection[] = "the section is none of [always], [opmac]";

// '@' counts as a letter here, so "\foo@bar" is one name.
bool is_command_byte(char c) { return is_ascii_letter(c) || c == '@'; }

// Blanks inside a name are accepted, but tabs and other control bytes are not. The cast matters
// where char is signed: bytes from 0x80 up would otherwise be negative, compare below 0x20 and be
// refused.
bool is_environment_name(std::string_view name) {
  for (char c : name)
    if (c == '{' || c == '}' || c == '\\' || c == '%' || static_cast<unsigned char>(c) < 0x20)
      return false;
  return !name.empty();
}

// The words of a line, split at blanks and tabs.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_blank(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !is_blank(line[i])) ++i;
    // Blanks at the end of the line leave an empty word, which is dropped.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// The four rules of the first rules files: a keyword, then a name.
const char* parse_keyword_rule(const std::vector<std::string_view>& words, RuleLine& rule) {
  // There is a first word because parse_rule_line has already returned for blank lines.
  const std::string_view kind = words[0];
  if (kind == "arguments" || kind == "title") {
    // At least two bytes are needed, so a lone backslash is refused. Unlike
    // LineParser::command_name, this rule takes no control symbols such as "\%".
    if (words.size() < 2 || words[1].size() < 2 || words[1][0] != '\\') return kNotACommand;
    for (char c : words[1].substr(1))
      if (!is_command_byte(c)) return kNotACommand;
    rule.kind = RuleLine::Kind::kCommands;
    rule.names.push_back(words[1].substr(1));
    if (kind == "title") {
      // Words are counted without regard to '%', so a comment after a keyword rule is refused as
      // surplus.
      if (words.size() > 2) return kMore;
      rule.action = A::kTitle;
      rule.arguments = {{K::kStar, {}}, {K::kTitle, {}}};
      return nullptr;
    }
    if (words.size() < 3 || words[2].size() != 1 || words[2][0] < '1' || words[2][0] > '9')
      return "the number of arguments is a digit from 1 to 9";
    if (words.size() > 3) return kMore;
    // "arguments \foo 3" gives '3' - '0' = 3 arguments, each of kind kName.
    rule.arguments.assign(static_cast<std::size_t>(words[2][0] - '0'), Argument{K::kName, {}});
    return nullptr;
  }
  if (kind == "environment" || kind == "verbatim") {
    if (words.size() < 2 || !is_environment_name(words[1])) return kNotAnEnvironment;
    if (words.size() > 2) return kMore;
    rule.kind = RuleLine::Kind::kEnvironments;
    rule.names.push_back(words[1]);
    rule.body = kind == "verbatim" ? E::kVerbatim : E::kNoText;
    rule.arguments = {{K::kOptionalName, {}}};
    return nullptr;
  }
  return "the rule is none of arguments, environment, verbatim, title";
}

// Reads the rules of the language proper, left to right.
class LineParser {
 public:
  LineParser(std::string_view line, RuleLine& rule) : line_(line), rule_(rule) {}

  // The order is fixed: names, parenthesis, colon. The last two may each be missing. Each step
  // starts with i_ on the byte it is to read and, when it succeeds, leaves it just behind what it
  // read.
  const char* parse() {
    skip_blanks();
    if (peek() == '[') return section();
    if (const char* bad = names()) return bad;
    skip_blanks();
    if (peek() == '(') {
      if (const char* bad = what()) return bad;
      skip_blanks();
    }
    if (peek() == ':') {
      ++i_;
      // The action has already set the single argument, the END to look for. Without this check
      // arguments() would append to it. A colon with nothing but blanks or a comment after it is
      // still accepted.
      if (rule_.action == A::kVerbatimTo && more_parts()) return kVerbatimArguments;
      if (const char* bad = arguments()) return bad;
    }
    return at_end() ? nullptr : kNoColon;
  }

 private:
  // The byte is made unsigned so that 0xFF stays 255 and cannot be taken for the -1 that marks the
  // end.
  int peek() const { return i_ < line_.size() ? static_cast<unsigned char>(line_[i_]) : -1; }
  void skip_blanks() {
    while (i_ < line_.size() && is_blank(line_[i_])) ++i_;
  }
  // True at the end of the line or of its rule, where a comment begins.
  bool at_end() {
    skip_blanks();
    return peek() < 0 || peek() == '%';
  }
  // Looks ahead: at_end() moves past blanks, so the position is put back.
  bool more_parts() {
    const std::size_t at = i_;
    const bool more = !at_end();
    i_ = at;
    return more;
  }

  const char* section() {
    const std::size_t close = line_.find(']', i_);
    if (close == std::string_view::npos) return kBadSection;
    const std::string_view name = line_.substr(i_ + 1, close - i_ - 1);
    i_ = close + 1;
    // Surplus text is reported before the name is looked at, so "[foo] x" is answered with kMore.
    // The name itself must match exactly; "[ always ]" is refused.
    if (!at_end()) return kMore;
    rule_.kind = RuleLine::Kind::kSection;
    if (name == "always") rule_.section = RuleSection::kAlways;
    else if (name == "opmac") rule_.section = RuleSection::kOpmac;
    else return kBadSection;
    return nullptr;
  }

  // One or more \commands, or one or more {environments}.
  const char* names() {
    // Names need no blanks between them: "\a\b" gives two. The loop ends at the first byte that
    // opens neither a command nor an environment and leaves it to parse().
    for (;;) {
      skip_blanks();
      RuleLine::Kind kind;
      if (peek() == '\\') {
        kind = RuleLine::Kind::kCommands;
        if (const char* bad = command_name()) return bad;
      } else if (peek() == '{') {
        kind = RuleLine::Kind::kEnvironments;
        if (const char* bad = environment_name()) return bad;
      } else {
        return nullptr;
      }
      // kNothing means this is the first name, which settles the kind for the rest of the line.
      if (rule_.kind != RuleLine::Kind::kNothing && rule_.kind != kind) return kMixed;
      rule_.kind = kind;
    }
  }

  const char* command_name() {
    const std::size_t start = ++i_;
    while (i_ < line_.size() && is_command_byte(line_[i_])) ++i_;
    if (i_ == start) {
      if (i_ == line_.size() || is_blank(line_[i_])) return kBadCommandName;
      // Exactly one byte is taken, whatever it is; in "\%" the percent sign is the name and starts
      // no comment.
      ++i_;  // a control symbol
    }
    rule_.names.push_back(line_.substr(start, i_ - start));
    return nullptr;
  }

  const char* environment_name() {
    const std::size_t close = line_.find('}', i_);
    if (close == std::string_view::npos) return kNotAnEnvironment;
    const std::string_view name = line_.substr(i_ + 1, close - i_ - 1);
    if (!is_environment_name(name)) return kNotAnEnvironment;
    rule_.names.push_back(name);
    i_ = close + 1;
    return nullptr;
  }

  // (ACTION, PROPERTY...) of commands, (BODY, PROPERTY...) of environments: the parts
  // between commas; the first is the action, the body or a property, the rest are
  // properties.
  const char* what() {
    // The first ')' closes the list, so neither a property nor the END of "verbatim to END" can
    // contain one. A comma cannot occur in END either, since the parts are split there.
    const std::size_t close = line_.find(')', i_);
    if (close == std::string_view::npos) return kUnclosed;
    const std::string_view inside = line_.substr(i_ + 1, close - i_ - 1);
    i_ = close + 1;
    // The test is <= so that an empty last part is still seen. In "(title,)" the inside has 6
    // bytes; after "title" start is 6, and the empty part yields kBadProperty. "()" likewise gives
    // one empty part, refused as an action or body.
    for (std::size_t start = 0; start <= inside.size();) {
      const bool first = start == 0;
      // find returns npos when no comma is left; min turns that into the end of the text, and
      // start then passes the size and ends the loop.
      const std::size_t end = std::min(inside.find(',', start), inside.size());
      const std::string words = joined_words(inside.substr(start, end - start));
      start = end + 1;
      // Properties are tried first, so "(emphasis)" is complete without an action, while
      // "(emphasis, title)" fails because an action may only come first.
      if (const unsigned char property = property_named(words)) {
        rule_.properties |= property;
        continue;
      }
      if (!first) return kBadProperty;
      if (const char* bad = action_or_body(words)) return bad;
    }
    return nullptr;
  }

  // The words of `part` with one blank between each two.
  static std::string joined_words(std::string_view part) {
    std::string words;
    for (std::string_view word : words_of(part)) words.append(words.empty() ? "" : " ").append(word);
    return words;
  }

  // Returns 0 when the words name no property.
  static unsigned char property_named(const std::string& words) {
    for (const auto& [name, property] : kPropertyNames)
      if (words == name) return property;
    return 0;
  }

  const char* action_or_body(const std::string& words) {
    if (rule_.kind == RuleLine::Kind::kEnvironments) {
      for (const auto& [name, body] : kBodyNames)
        if (words == name) {
          rule_.body = body;
          return nullptr;
        }
      return kBadBody;
    }
    for (const auto& [name, action] : kActionNames)
      if (words == name) {
        rule_.action = action;
        return nullptr;
      }
    // Cuts off at most 12 bytes as the prefix. "verbatim to |" splits into "verbatim to " and "|".
    // For "verbatim to" alone the prefix is only 11 bytes, so the comparison fails and END is
    // empty. A blank in END means more than one word and is refused.
    const std::string_view verbatim_to(words.data(), std::min(words.size(), kVerbatimTo.size()));
    const std::string_view end = std::string_view(words).substr(verbatim_to.size());
    if (verbatim_to != kVerbatimTo || end.empty() || end.find(' ') != std::string_view::npos)
      return kBadAction;
    rule_.action = A::kVerbatimTo;
    rule_.arguments = {{K::kUntil, std::string(end)}};
    return nullptr;
  }

  const char* arguments() {
    // '%' is recognised as a comment only between arguments: "text % note" is good, but "text%" is
    // read as one unknown word.
    while (!at_end()) {
      if (peek() == '"') {
        if (const char* bad = literal(K::kLiteral)) return bad;
        continue;
      }
      const std::size_t start = i_;
      while (i_ < line_.size() && !is_blank(line_[i_])) ++i_;
      // A word runs up to the next blank, so a quoted string must stand apart from its kind:
      // until"x" is one unknown word.
      const std::string_view word = line_.substr(start, i_ - start);
      const auto quoted = std::find_if(std::begin(kQuotedArgumentNames), std::end(kQuotedArgumentNames),
                                       [word](const auto& entry) { return entry.first == word; });
      if (quoted != std::end(kQuotedArgumentNames)) {
        if (const char* bad = quoted_argument(quoted->second)) return bad;
        continue;
      }
      const auto named = std::find_if(std::begin(kArgumentNames), std::end(kArgumentNames),
                                      [word](const auto& entry) { return entry.first == word; });
      if (named == std::end(kArgumentNames)) return kBadArgument;
      rule_.arguments.push_back({named->second, {}});
    }
    return nullptr;
  }

  // The "BYTES" after a word that names an argument kind: two bytes for "optional".
  const char* quoted_argument(ArgumentKind kind) {
    skip_blanks();
    if (peek() != '"') return kBadArgument;
    if (const char* bad = literal(kind)) return bad;
    // literal() has just appended the argument, so back() is the one to check. The size is that of
    // the decoded bytes: optional """x" holds a quote and an x, which makes two.
    const std::size_t size = rule_.arguments.back().bytes.size();
    if ((kind == K::kOptionalUntil || kind == K::kOptionalTitleUntil) && size != 2)
      return kBadOptional;
    if (kind == K::kVerbatimUntil && size != 1) return kBadVerbatimUntil;
    return nullptr;
  }

  // "BYTES", a quote inside written twice.
  const char* literal(ArgumentKind kind) {
    std::string bytes;
    // Starts behind the opening quote. At a doubled quote the position moves to the second one,
    // which is then stored; a single quote ends the string. So """" yields one quote byte, and ""
    // yields none and is refused below.
    for (++i_;; ++i_) {
      if (i_ >= line_.size()) return kBadLiteral;
      if (line_[i_] == '"') {
        if (i_ + 1 >= line_.size() || line_[i_ + 1] != '"') break;
        ++i_;
      }
      bytes += line_[i_];
    }
    ++i_;
    if (bytes.empty() || bytes.size() > kMaxArgumentBytes) return kBadLiteral;
    // A blank or the end of the line must follow the closing quote, so "a"text is refused and not
    // read as two arguments.
    if (i_ < line_.size() && !is_blank(line_[i_])) return kBadArgument;
    rule_.arguments.push_back({kind, std::move(bytes)});
    return nullptr;
  }

  std::string_view line_;
  RuleLine& rule_;
  // The next byte to read, at most line_.size().
  std::size_t i_ = 0;
};

}  // namespace

// The result is reset first, so nothing carries over from an earlier line. Blank lines and
// comments return nullptr with the kind left as RuleLine() sets it. On an error the rule may be
// partly filled, since the parsers write into it as they read; use it only after nullptr.
const char* parse_rule_line(std::string_view line, RuleLine& rule) {
  rule = RuleLine();
  std::size_t first = 0;
  while (first < line.size() && is_blank(line[first])) ++first;
  // '#' opens a comment only here, at the start of a line, while '%' may also follow a rule that
  // LineParser reads.
  if (first == line.size() || line[first] == '%' || line[first] == '#') return nullptr;
  if (line[first] == '\\' || line[first] == '{' || line[first] == '[')
    return LineParser(line, rule).parse();
  return parse_keyword_rule(words_of(line), rule);
}
