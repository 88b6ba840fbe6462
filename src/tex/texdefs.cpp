#include "tex/texdefs.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "charclass.h"
#include "tex/lexer.h"
#include "tex/texbuiltins.h"
#include "tex/texscan.h"
#include "textstream.h"

namespace {

using ParameterKind = TexDefinitions::ParameterKind;

constexpr int kMaxLoadDepth = 16;       // \input inside \input ...
constexpr std::size_t kMaxFiles = 4096;  // files read for one run
constexpr int kMaxPasses = 12;          // rounds of inference through macros that call macros
constexpr int kMaxVerbatimHops = 2;     // macros between a call and the verbatim reading

bool file_id(const char* name, std::pair<dev_t, ino_t>& id) {
  struct stat info;
  if (::stat(name, &info) != 0) return false;
  id = {info.st_dev, info.st_ino};
  return true;
}

// A name that a file may load: relative, within its directory, and a plain file name
// (no control sequence, no "..", nothing the shell or TeX would expand).
bool is_local_name(const std::string& name) {
  if (name.empty() || name[0] == '/' || name.size() > 255) return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == '\\' || c == '{' || c == '}' || c == '%' || c == '#' || c == '$')
      return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = std::min(name.find('/', start), name.size());
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

bool has_extension(const std::string& name, const char* extension) {
  const std::size_t length = std::strlen(extension);
  return name.size() > length && name.compare(name.size() - length, length, extension) == 0;
}

std::string directory_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && is_white(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && is_white(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return std::string(text);
}

// What a control word of interest does to the reading of definitions; every other
// is passed over.
enum class Action {
  kNone, kLatexCommand, kDocumentCommand, kTexDefinition, kLet, kLatexEnvironment,
  kDocumentEnvironment, kTheorem, kDeclaredTheorem, kMathOperator, kVerbatimEnvironment,
  kMintedEnvironment, kCatcode, kMakeAtLetter, kMakeAtOther, kBegin, kDocumentClass,
  kUsePackage, kLoadClass, kInput, kInclude, kVerb, kListVerbatim, kListVerbatimInLanguage,
};

constexpr std::pair<std::string_view, Action> kActions[] = {
    {"newcommand", Action::kLatexCommand},
    {"renewcommand", Action::kLatexCommand},
    {"providecommand", Action::kLatexCommand},
    {"DeclareRobustCommand", Action::kLatexCommand},
    {"newrobustcmd", Action::kLatexCommand},
    {"renewrobustcmd", Action::kLatexCommand},
    {"providerobustcmd", Action::kLatexCommand},
    {"NewDocumentCommand", Action::kDocumentCommand},
    {"RenewDocumentCommand", Action::kDocumentCommand},
    {"ProvideDocumentCommand", Action::kDocumentCommand},
    {"DeclareDocumentCommand", Action::kDocumentCommand},
    {"NewExpandableDocumentCommand", Action::kDocumentCommand},
    {"DeclareExpandableDocumentCommand", Action::kDocumentCommand},
    {"def", Action::kTexDefinition},
    {"gdef", Action::kTexDefinition},
    {"edef", Action::kTexDefinition},
    {"xdef", Action::kTexDefinition},
    {"let", Action::kLet},
    {"newenvironment", Action::kLatexEnvironment},
    {"renewenvironment", Action::kLatexEnvironment},
    {"provideenvironment", Action::kLatexEnvironment},
    {"NewDocumentEnvironment", Action::kDocumentEnvironment},
    {"RenewDocumentEnvironment", Action::kDocumentEnvironment},
    {"ProvideDocumentEnvironment", Action::kDocumentEnvironment},
    {"DeclareDocumentEnvironment", Action::kDocumentEnvironment},
    {"newtheorem", Action::kTheorem},
    {"declaretheorem", Action::kDeclaredTheorem},
    {"DeclareMathOperator", Action::kMathOperator},
    {"DefineVerbatimEnvironment", Action::kVerbatimEnvironment},
    {"lstnewenvironment", Action::kVerbatimEnvironment},
    {"newtcblisting", Action::kVerbatimEnvironment},
    {"NewTCBListing", Action::kVerbatimEnvironment},
    {"newminted", Action::kMintedEnvironment},
    {"catcode", Action::kCatcode},
    {"makeatletter", Action::kMakeAtLetter},
    {"makeatother", Action::kMakeAtOther},
    {"begin", Action::kBegin},
    {"documentclass", Action::kDocumentClass},
    {"usepackage", Action::kUsePackage},
    {"RequirePackage", Action::kUsePackage},
    {"LoadClass", Action::kLoadClass},
    {"input", Action::kInput},
    {"include", Action::kInclude},
    {"InputIfFileExists", Action::kInclude},
    {"verb", Action::kVerb},
    {"verbatiminput", Action::kListVerbatim},
    {"lstinputlisting", Action::kListVerbatim},
    {"VerbatimInput", Action::kListVerbatim},
    {"BVerbatimInput", Action::kListVerbatim},
    {"LVerbatimInput", Action::kListVerbatim},
    {"inputminted", Action::kListVerbatimInLanguage},
};

constexpr unsigned pair_of(char first, char second) {
  return static_cast<unsigned char>(first) << 8 | static_cast<unsigned char>(second);
}

// For each first byte of the words of kActions, a bit for each of their lengths.
constexpr auto kActionLengthsByFirst = [] {
  std::array<std::uint64_t, 256> lengths{};
  for (const auto& [word, action] : kActions)
    lengths[static_cast<unsigned char>(word[0])] |= std::uint64_t{1} << word.size();
  return lengths;
}();

// A bit for each pair of bytes that begins a word of kActions.
constexpr auto kActionStarts = [] {
  std::array<std::uint64_t, 256 * 256 / 64> starts{};
  for (const auto& [word, action] : kActions)
    starts[pair_of(word[0], word[1]) >> 6] |= std::uint64_t{1} << (pair_of(word[0], word[1]) & 63);
  return starts;
}();

}  // namespace

// ---------------------------------------------------------------------------
// Reading definitions

// Reads one file's text: finds the control words that define or load, and parses
// what follows them. Everything else is passed over; so are comments.
class DefinitionReader {
 public:
  DefinitionReader(TexDefinitions& owner, const std::string& name, InFile& file, bool preamble,
                   int depth)
      : owner_(owner),
        file_number_(owner.files_read_),
        directory_(directory_of(name)),
        depth_(depth),
        package_(is_package(name)),
        at_letter_(package_),
        preamble_(package_ || preamble),
        lexer_(file, nullptr, definition_codes(at_letter_)) {}

  // The file's tokens come from the lexer, which passes over all but the control
  // words that may define or load, counting braces. From such a control word on,
  // its arguments are read from the bytes behind it, held in `text_` a line at a
  // time; what the definition leaves of them is lexed again from the reading point.
  void read() {
    const auto starts = [this](char first, char second) ZORVEN_LEXER_INLINE_LAMBDA {
      return may_start_action(first, second) || !owner_.theorem_makers_.empty();
    };
    const auto wanted = [this](const char* name, std::size_t length) ZORVEN_LEXER_INLINE_LAMBDA {
      return is_of_interest(name, length);
    };
    for (;;) {
      follow_at_letter(lexer_);
      const Token word = lexer_.next_control_word(starts, wanted, depth_of_braces_);
      if (word.kind == TokenKind::kEnd) return;
      text_.assign(word.bytes, word.length);  // before the lexer reads on
      if (begins_plain_environment()) continue;
      i_ = text_.size();
      erased_ = 0;
      input_ended_ = false;
      body_ends_.clear();  // the bodies read lay wholly in the bytes held before
      control_word(1);
      read_held();
    }
  }

  /// True once a \begin{document} outside braces was read.
  bool begins_document() const { return begins_document_; }

 private:
  using Definition = TexDefinitions::Definition;

  // The classes of the definitions' tokens: the escape, the comment opener and the
  // braces, every other byte passed over; names of ASCII letters, and of '@' where
  // it is a letter.
  static bool is_package(const std::string& name) {
    return has_extension(name, ".sty") || has_extension(name, ".cls");
  }

  static Catcodes definition_codes(bool at_letter) {
    Catcodes codes;
    codes.set('\\', CharClass::kEscape);
    codes.set('%', CharClass::kComment);
    codes.set('{', CharClass::kGroupBegin);
    codes.set('}', CharClass::kGroupEnd);
    codes.set_ascii_names(true);
    codes.set_at_letter(at_letter);
    return codes;
  }

  void follow_at_letter(Lexer& lexer) {
    if (lexer.codes().at_letter() != at_letter_) lexer.set_codes(definition_codes(at_letter_));
  }

  // True for the name of a control word that may define or load. Most are turned
  // away by their first two bytes, here, before their name is looked up.
  ZORVEN_LEXER_INLINE bool is_of_interest(const char* name, std::size_t length) const {
    if ((length < 2 || !may_start_action(name[0], name[1])) && owner_.theorem_makers_.empty())
      return false;
    return is_action_or_maker(std::string_view(name, length));
  }
  bool is_action_or_maker(std::string_view name) const {
    return action_of(name) != Action::kNone ||
           owner_.theorem_makers_.find(name) != owner_.theorem_makers_.end();
  }

  // True for a \begin (held) that the lexer's next bytes give {name} that names an
  // environment neither ending the preamble nor verbatim: it is passed over as text,
  // and its braces are counted as the lexer reads them.
  bool begins_plain_environment() {
    if (text_ != "\\begin") return false;
    constexpr std::size_t kMostName = 64;
    const char* bytes = nullptr;
    const std::size_t count = lexer_.look_ahead(bytes, kMostName + 2);
    if (count == 0 || bytes[0] != '{') return false;
    const char* const name = bytes + 1;
    const char* const end = bytes + count;
    const char* close = name;
    while (close < end && close - name < static_cast<long>(kMostName) &&
           !is_white(static_cast<unsigned char>(*close)) && *close != '}' && *close != '{' &&
           *close != '\\' && *close != '%')
      ++close;
    if (close == end || *close != '}') return false;
    const std::string_view environment(name, static_cast<std::size_t>(close - name));
    return environment != "document" && !is_verbatim_environment(environment);
  }

  // Reads the held bytes from the reading point on as the file's: each piece through
  // a lexer of its own, each control word of interest by its definition's reading,
  // until they are used up.
  void read_held() {
    const auto starts = [this](char first, char second) ZORVEN_LEXER_INLINE_LAMBDA {
      return may_start_action(first, second) || !owner_.theorem_makers_.empty();
    };
    const auto wanted = [this](const char* name, std::size_t length) ZORVEN_LEXER_INLINE_LAMBDA {
      return is_of_interest(name, length);
    };
    bool in_comment = false;  // the last piece ended inside a comment
    while (i_ < text_.size()) {
      forget_read();
      if (!held_) held_ = std::make_unique<HeldLexer>(definition_codes(at_letter_));
      const std::size_t start = i_;
      const std::size_t length = held_piece(start);
      if (!held_->in.open_bytes(text_.data() + start, length)) return;
      const char* piece = nullptr;
      held_->in.buffered(piece);
      follow_at_letter(held_->lexer);
      held_->lexer.restart();
      if (in_comment && (held_->lexer.take_until("\n").flags & Token::kUnterminated)) {
        i_ = start + length;
        continue;
      }
      const Token word = held_->lexer.next_control_word(starts, wanted, depth_of_braces_);
      in_comment = word.flags & Token::kUnterminated;
      if (word.kind == TokenKind::kEnd) {
        i_ = start + length;
        continue;
      }
      // A control word read on to the end of the piece lies beside it.
      const bool inside = word.bytes >= piece && word.bytes < piece + length;
      i_ = start + (inside ? static_cast<std::size_t>(word.bytes - piece) + word.length : length);
      control_word(i_ - word.length + 1);
    }
  }

  // How many of the held bytes from `start` one piece takes: all that the lexer's
  // input holds, else whole lines of them (a few where they are short, so that a
  // piece read again behind each definition stays small), else up to a byte that
  // ends no name and is no escape.
  std::size_t held_piece(std::size_t start) const {
    constexpr std::size_t kShortPiece = 4096;
    const std::size_t rest = text_.size() - start;
    if (rest <= kShortPiece) return rest;
    for (std::size_t most : {kShortPiece, kMaxPiece}) {
      const std::size_t line_end = text_.rfind('\n', start + std::min(rest, most) - 1);
      if (line_end != std::string::npos && line_end >= start) return line_end + 1 - start;
    }
    if (rest <= kMaxPiece) return rest;
    std::size_t end = start + kMaxPiece;
    while (end > start + 1 && (is_name_byte(text_[end - 1]) || text_[end - 1] == '\\')) --end;
    return end - start;
  }

  using Parameter = TexDefinitions::Parameter;
  using Kind = Definition::Kind;

  bool is_name_byte(char c) const { return is_ascii_letter(c) || (c == '@' && at_letter_); }
  int peek() { return has(i_) ? static_cast<unsigned char>(text_[i_]) : -1; }

  // True when the byte at `at` is read; reads more of the file when it is needed.
  bool has(std::size_t at) { return at < text_.size() || read_up_to(at); }
  // The bytes come from the lexer a line at a time, so that the held bytes end where
  // no token goes on.
  bool read_up_to(std::size_t at) {
    while (at >= text_.size()) {
      if (input_ended_) return false;
      const Token line = lexer_.take_until("\n");
      text_.append(line.bytes, line.length);
      if (line.flags & Token::kUnterminated)
        input_ended_ = true;
      else
        text_ += '\n';
    }
    return true;
  }

  bool follows(std::string_view bytes) {
    return has(i_ + bytes.size() - 1) && text_.compare(i_, bytes.size(), bytes) == 0;
  }

  // Forgets what was read before the reading point, between definitions, so that
  // a file is held a block at a time.
  void forget_read() {
    if (i_ < kKeptBytes) return;
    text_.erase(0, i_);
    erased_ += i_;
    i_ = 0;
  }

  void skip_comment() {
    for (;;) {
      const std::size_t end = text_.find('\n', i_);
      if (end != std::string::npos) {
        i_ = end + 1;
        return;
      }
      i_ = text_.size();
      if (!has(i_)) return;
    }
  }

  void skip_name() {
    do {
      while (i_ < text_.size() && is_name_byte(text_[i_])) ++i_;
    } while (i_ == text_.size() && has(i_) && is_name_byte(text_[i_]));
  }

  std::string take_name() {
    const std::size_t start = i_;
    skip_name();
    return text_.substr(start, i_ - start);
  }

  void skip_space() {
    while (has(i_)) {
      if (is_white(static_cast<unsigned char>(text_[i_])))
        ++i_;
      else if (text_[i_] == '%')
        skip_comment();
      else
        break;
    }
  }

  // A {...} group at the reading point: its contents, braces balanced, a backslash
  // hiding the byte after it, comments passed over. False when there is none.
  bool take_group(std::string& contents, std::size_t* contents_start = nullptr) {
    return take_enclosed('{', '}', contents, contents_start);
  }

  // A [...] at the reading point, braces inside it balanced.
  bool take_bracket(std::string& contents) { return take_enclosed('[', ']', contents, nullptr); }

  // What lies between `open` at the reading point and the `close` outside braces that
  // ends it; a backslash hides the byte after it, and inside a group comments are
  // passed over. Unbalanced (or longer than any definition), it is none, and reading
  // goes on inside it.
  bool take_enclosed(char open, char close, std::string& contents, std::size_t* contents_start) {
    skip_space();
    if (peek() != static_cast<unsigned char>(open)) return false;
    const std::size_t start = ++i_;
    long braces = 0;
    while (has(i_)) {
      const char c = text_[i_];
      if (c == '\\') {
        i_ += 2;
        continue;
      }
      if (c == '%' && open == '{') {
        skip_comment();
        continue;
      }
      ++i_;
      if (c == close && braces == 0) {
        contents = text_.substr(start, i_ - 1 - start);
        if (contents_start) *contents_start = start;
        return true;
      }
      if (c == '{') ++braces;
      if (c == '}' && braces > 0) --braces;
      if (i_ - start > kMaxGroup) break;
    }
    i_ = start;
    return false;
  }

  bool take_star() {
    skip_space();
    if (peek() != '*') return false;
    ++i_;
    return true;
  }

  // The command a definition names: \name or {\name}; false when it is neither.
  bool take_command_name(std::string& name) {
    skip_space();
    if (peek() == '{') {
      std::string group;
      if (!take_group(group)) return false;
      group = trimmed(group);
      if (group.size() < 2 || group[0] != '\\') return false;
      name = group.substr(1);
      return name.size() == 1 || std::all_of(name.begin(), name.end(), [this](char c) {
               return is_name_byte(c);
             });
    }
    if (peek() != '\\') return false;
    ++i_;
    if (has(i_) && is_name_byte(text_[i_])) {
      name = take_name();
    } else if (has(i_)) {
      name = text_.substr(i_++, 1);
    } else {
      return false;
    }
    return true;
  }

  // A definition that repeats the last one of its name, byte for byte and in the same
  // file (a book whose files are read twice, a macro file input by every chapter),
  // changes nothing that rule inference finds, and is kept once.
  void add(Definition definition) {
    definition.at_letter = at_letter_;
    definition.file = file_number_;
    note_theorem_maker(definition);
    std::vector<Definition>& definitions = owner_.definitions_;
    const auto [last, added] = owner_.last_of_name_.try_emplace(name_key(definition), definitions.size());
    if (!added) {
      if (definitions[last->second] == definition) return;
      last->second = definitions.size();

    }
    definitions.push_back(std::move(definition));
  }

  // The name of a definition in the namespace of its kind: commands, environments
  // or active characters.
  static std::string name_key(const Definition& definition) {
    switch (definition.kind) {
      case Kind::kEnvironment:
      case Kind::kTheorem:
      case Kind::kVerbatimEnvironment:
        return "e" + definition.name;
      case Kind::kActiveCharacter:
        return "a" + definition.name;
      case Kind::kCommand:
      case Kind::kMathOperator:
      case Kind::kAlias:
        break;
    }
    return "c" + definition.name;
  }

  // A macro whose body runs \newtheorem{#k} makes a theorem kind of its k-th
  // argument wherever it is called.
  void note_theorem_maker(const Definition& definition) {
    if (definition.kind != Kind::kCommand) return;
    const std::string& body = definition.body;
    for (std::size_t at = body.find("\\newtheorem"); at != std::string::npos;
         at = body.find("\\newtheorem", at + 1)) {
      std::size_t i = at + 11;
      while (i < body.size() && (body[i] == '*' || is_white(static_cast<unsigned char>(body[i])))) ++i;
      if (i + 3 < body.size() && body[i] == '{' && body[i + 1] == '#' && body[i + 2] >= '1' &&
          body[i + 2] <= '9' && body[i + 3] == '}') {
        owner_.theorem_makers_[definition.name] = body[i + 2] - '0';
        return;
      }
    }
  }

  // A call of a theorem maker: its k-th {...} argument names the new kind.
  void theorem_maker_call(int argument) {
    std::string group, option;
    for (int n = 1; n <= argument; ++n) {
      while (take_bracket(option)) {
      }
      if (!take_group(group)) return;
    }
    add_environment({Kind::kTheorem, trimmed(group), {}, false, theorem_title()});
  }

  // The title that a theorem kind's name may be followed by ("[counter]{Definition}"),
  // kept as its body; what follows stays unread.
  std::string theorem_title() {
    const std::size_t at = i_;
    std::string option, title;
    while (take_bracket(option)) {
    }
    const bool titled = take_group(title);
    i_ = at;
    return titled ? trimmed(title) : std::string();
  }

  // Continues reading inside a body that was just taken, so that what it holds
  // (definitions made when it runs, category codes it sets) is seen too.
  void read_inside(std::size_t body_start) {
    body_ends_.push_back(erased_ + i_ - 1);  // the body's closing brace
    i_ = body_start;
    ++depth_of_braces_;
  }

  // Where the innermost body being read ends, in the held bytes: the index of its
  // closing brace, or the end of all bytes when none is being read.
  std::size_t end_of_body() {
    while (!body_ends_.empty() && body_ends_.back() < erased_ + i_) body_ends_.pop_back();
    return body_ends_.empty() ? std::string::npos : body_ends_.back() - erased_;
  }

  static Action action_of(std::string_view name) {
    // Most control words of a book are turned away by their first byte and length.
    if (name.size() >= 64 ||
        !(kActionLengthsByFirst[static_cast<unsigned char>(name[0])] >> name.size() & 1))
      return Action::kNone;
    static const std::unordered_map<std::string_view, Action> kByName(std::begin(kActions),
                                                                       std::end(kActions));
    const auto found = kByName.find(name);
    return found == kByName.end() ? Action::kNone : found->second;
  }

  // False when no control word of interest begins with the bytes `first`, `second`.
  ZORVEN_LEXER_INLINE static bool may_start_action(char first, char second) {
    const unsigned pair = pair_of(first, second);
    return kActionStarts[pair >> 6] >> (pair & 63) & 1;
  }

  // The control word whose name runs from `start` to the reading point.
  void control_word(std::size_t start) {
    const std::string_view name(text_.data() + start, i_ - start);
    const Action action = action_of(name);
    if (action == Action::kNone) {
      if (owner_.theorem_makers_.empty()) return;
      auto maker = owner_.theorem_makers_.find(name);
      if (maker != owner_.theorem_makers_.end()) theorem_maker_call(maker->second);
      return;
    }
    switch (action) {
      case Action::kLatexCommand: return latex_command();
      case Action::kDocumentCommand: return document_command();
      case Action::kTexDefinition: return tex_definition();
      case Action::kLet: return let();
      case Action::kLatexEnvironment: return latex_environment();
      case Action::kDocumentEnvironment: return document_environment();
      case Action::kTheorem: return theorem();
      case Action::kDeclaredTheorem: return declared_theorem();
      case Action::kMathOperator: return math_operator();
      case Action::kVerbatimEnvironment: return verbatim_environment(false);
      case Action::kMintedEnvironment: return verbatim_environment(true);
      case Action::kCatcode: return catcode();
      case Action::kMakeAtLetter:
        at_letter_ = true;
        return;
      case Action::kMakeAtOther:
        at_letter_ = package_;
        return;
      case Action::kBegin:
        return begin();
      case Action::kVerb:
        return skip_verb();
      case Action::kDocumentClass:
        if (depth_of_braces_ == 0 && !package_) load_packages(".cls", (preamble_ = true));
        return;
      case Action::kUsePackage: return load_packages(".sty", preamble_);
      case Action::kLoadClass: return load_packages(".cls", true);
      case Action::kInput: return load_input(true);
      case Action::kInclude: return load_input(false);
      case Action::kListVerbatim: return list_verbatim(false);
      case Action::kListVerbatimInLanguage: return list_verbatim(true);
      case Action::kNone: return;
    }
  }

  // \newcommand*{\name}[count][default]{body}
  void latex_command() {
    take_star();
    Definition definition{Kind::kCommand, {}, {}, false, {}};
    if (!take_command_name(definition.name)) return;
    definition.parameters = latex_parameters();
    std::size_t body_start = 0;
    if (!take_group(definition.body, &body_start)) return;
    definition.declares_parameters = !definition.parameters.empty();
    add(std::move(definition));
    read_inside(body_start);
  }

  // [count][default] of \newcommand and \newenvironment: that many parameters, the
  // first of them optional when a default is given.
  std::vector<Parameter> latex_parameters() {
    std::vector<Parameter> parameters;
    std::string count_text, default_text;
    if (!take_bracket(count_text)) return parameters;
    count_text = trimmed(count_text);
    const int count = count_text.size() == 1 && count_text[0] >= '0' && count_text[0] <= '9'
                          ? count_text[0] - '0'
                          : 0;
    const bool optional = take_bracket(default_text);
    for (int n = 1; n <= count; ++n)
      parameters.push_back(
          {n == 1 && optional ? ParameterKind::kOptional : ParameterKind::kMandatory, n, {}});
    return parameters;
  }

  // The argument specification of \NewDocumentCommand: m, o, O{...}, s, t<c>, r<x><y>,
  // R<x><y>{...}, d<x><y>, D<x><y>{...}, e{<tokens>}, E{<tokens>}{...}, v, and b, an
  // environment's body; the processors (>{...}, ={...}), '+' and '!' are passed over.
  // Delimiters of more than one token leave their argument unread, but numbered.
  static std::vector<Parameter> document_parameters(const std::string& spec) {
    std::vector<Parameter> parameters;
    int number = 0;
    for (std::size_t i = 0; i < spec.size();) {
      const char kind = spec[i++];
      auto skip_group = [&] {
        while (i < spec.size() && is_white(static_cast<unsigned char>(spec[i]))) ++i;
        if (i >= spec.size() || spec[i] != '{') return;
        long open = 0;
        for (; i < spec.size(); ++i) {
          if (spec[i] == '{') ++open;
          if (spec[i] == '}' && --open == 0) {
            ++i;
            return;
          }
        }
      };
      auto token = [&]() -> std::string {
        if (i >= spec.size()) return {};
        if (spec[i] == '\\') {
          std::size_t start = i++;
          while (i < spec.size() && is_ascii_letter(spec[i])) ++i;
          if (i == start + 1 && i < spec.size()) ++i;
          return spec.substr(start, i - start);
        }
        return spec.substr(i++, 1);
      };
      switch (kind) {
        case 'm':
          parameters.push_back({ParameterKind::kMandatory, ++number, {}});
          break;
        case 'o':
          parameters.push_back({ParameterKind::kOptional, ++number, {}});
          break;
        case 'O':
          parameters.push_back({ParameterKind::kOptional, ++number, {}});
          skip_group();
          break;
        case 's':
          parameters.push_back({ParameterKind::kStar, ++number, {}});
          break;
        case 't': {
          const std::string mark = token();
          if (mark == "*")
            parameters.push_back({ParameterKind::kStar, ++number, {}});
          else if (!mark.empty())
            parameters.push_back({ParameterKind::kMaybe, ++number, mark});
          break;
        }
        case 'v':
          parameters.push_back({ParameterKind::kVerbatim, ++number, {}});
          break;
        case 'b':
          parameters.push_back({ParameterKind::kBody, ++number, {}});
          break;
        case 'r':
        case 'R': {
          std::string open = token(), close = token();
          if (kind == 'R') skip_group();
          parameters.push_back({ParameterKind::kLiteral, 0, open});
          parameters.push_back({ParameterKind::kDelimited, ++number, close});
          break;
        }
        case 'd':
        case 'D': {
          std::string open = token(), close = token();
          if (kind == 'D') skip_group();
          ++number;
          if (open == "[" && close == "]")
            parameters.push_back({ParameterKind::kOptional, number, {}});
          else if (open.size() == 1 && close.size() == 1)
            parameters.push_back({ParameterKind::kOptionalUntil, number, open + close});
          break;
        }
        case 'e':
        case 'E': {
          // e{_^}: each token may follow with an argument, and each is a parameter
          std::string tokens;
          while (i < spec.size() && is_white(static_cast<unsigned char>(spec[i]))) ++i;
          const std::size_t open = i;
          skip_group();
          if (i > open + 1) tokens = spec.substr(open + 1, i - open - 2);
          if (kind == 'E') skip_group();
          std::string bytes;
          for (char c : tokens)
            if (!is_white(static_cast<unsigned char>(c)) && c != '\\') bytes += c;
          if (!bytes.empty()) parameters.push_back({ParameterKind::kEmbellishments, number + 1, bytes});
          number += static_cast<int>(bytes.size());
          break;
        }
        case '>':
        case '=':
          skip_group();
          break;
        default:
          break;  // '+', '!', blanks
      }
    }
    return parameters;
  }

  // \NewDocumentCommand{\name}{spec}{body}
  void document_command() {
    Definition definition{Kind::kCommand, {}, {}, false, {}};
    std::string spec;
    if (!take_command_name(definition.name) || !take_group(spec)) return;
    std::size_t body_start = 0;
    if (!take_group(definition.body, &body_start)) return;
    definition.parameters = document_parameters(spec);
    definition.declares_parameters = !definition.parameters.empty();
    add(std::move(definition));
    read_inside(body_start);
  }

  // The parameter text of \def up to the body's brace: #1 to #9, the bytes before the
  // first parameter (which must follow the command literally) and the delimiters of
  // each. False for the parameter text of a definition nested in another ("##1").
  bool parameter_text(std::vector<Parameter>& parameters) {
    std::string bytes;
    int number = 0;
    auto close = [&] {
      if (bytes.empty()) {
        if (number > 0) parameters.push_back({ParameterKind::kMandatory, number, {}});
      } else if (number == 0) {
        parameters.push_back({ParameterKind::kLiteral, 0, bytes});
      } else {
        parameters.push_back({ParameterKind::kDelimited, number, bytes});
      }
      bytes.clear();
    };
    while (has(i_) && text_[i_] != '{') {
      const char c = text_[i_];
      if (c == '%') {
        skip_comment();
      } else if (c == '#') {
        if (!has(i_ + 1)) return false;
        const char digit = text_[i_ + 1];
        if (digit == '{') {  // "#{": the last parameter runs to the body's brace
          ++i_;
          continue;
        }
        if (digit < '1' || digit > '9') return false;
        close();
        number = digit - '0';
        i_ += 2;
      } else if (c == '\\') {
        const std::size_t start = i_++;
        if (has(i_) && is_name_byte(text_[i_])) {
          take_name();
          bytes += text_.substr(start, i_ - start);
          while (has(i_) && (text_[i_] == ' ' || text_[i_] == '\t')) ++i_;
        } else if (has(i_)) {
          bytes += text_.substr(start, ++i_ - start);
        }
      } else {
        if (c != '\n') bytes += c;
        ++i_;
      }
    }
    close();
    return true;
  }

  // The name of the control sequence whose backslash is next: a control word's
  // letters or a control symbol's byte; false at the end of the text.
  bool take_control_sequence_name(std::string& name) {
    ++i_;
    if (has(i_) && is_name_byte(text_[i_]))
      name = take_name();
    else if (has(i_))
      name = text_.substr(i_++, 1);
    else
      return false;
    return true;
  }

  // \def\name<parameter text>{body}, \def" for an active character, and
  // \expandafter\def\csname name\endcsname for a name of any bytes.
  void tex_definition() {
    Definition definition{Kind::kCommand, {}, {}, false, {}};
    if (peek() == '\\') {
      if (!take_control_sequence_name(definition.name)) return;
      if (definition.name == "csname" && !take_csname(definition.name)) return;
    } else if (peek() >= 0 && (owner_.active_.count(static_cast<unsigned char>(peek())) ||
                               peek() == '~')) {
      definition.kind = Kind::kActiveCharacter;
      definition.group_local =
          !owner_.active_outside_groups_.count(static_cast<unsigned char>(peek())) && peek() != '~';
      definition.name = text_.substr(i_++, 1);
    } else {
      return;
    }
    if (definition.kind == Kind::kCommand && definition.name.size() > 1)
      while (peek() == ' ' || peek() == '\t') ++i_;  // TeX drops them after a control word
    if (!parameter_text(definition.parameters)) return;
    std::size_t body_start = 0;
    if (!take_group(definition.body, &body_start)) return;
    definition.declares_parameters = !definition.parameters.empty();
    add(std::move(definition));
    read_inside(body_start);
  }

  // The name up to \endcsname, trimmed: false when it holds a control sequence or
  // a brace, or no \endcsname ends it soon.
  bool take_csname(std::string& name) {
    constexpr std::string_view kEnd = "\\endcsname";
    const std::size_t start = i_;
    while (has(i_) && i_ - start < kMaxName) {
      if (follows(kEnd)) {
        name = trimmed(std::string_view(text_).substr(start, i_ - start));
        i_ += kEnd.size();
        return !name.empty();
      }
      const char c = text_[i_];
      if (c == '\\' || c == '{' || c == '}' || c == '%' || c == '#' || c == '\n') break;
      ++i_;
    }
    i_ = start;
    return false;
  }

  // \let\a\b, \let\a=\b, \let"=\b
  void let() {
    skip_space();
    Definition definition{Kind::kAlias, {}, {}, true, {}};
    if (peek() == '\\') {
      take_control_sequence_name(definition.name);
    } else if (peek() >= 0 && !is_white(peek())) {
      definition.name = "\x01";  // marks an active character: its byte follows
      definition.name += text_.substr(i_++, 1);
    }
    if (definition.name.empty()) return;
    while (peek() == ' ' || peek() == '\t') ++i_;
    if (peek() == '=') ++i_;
    while (peek() == ' ' || peek() == '\t') ++i_;
    if (peek() != '\\') return;
    ++i_;
    if (has(i_) && is_name_byte(text_[i_]))
      definition.body = take_name();
    else
      return;
    add(std::move(definition));
  }

  // \newenvironment{name}[count][default]{begin}{end}
  void latex_environment() {
    take_star();
    Definition definition{Kind::kEnvironment, {}, {}, false, {}};
    if (!take_group(definition.name)) return;
    definition.name = trimmed(definition.name);
    definition.parameters = latex_parameters();
    std::size_t body_start = 0;
    if (!take_group(definition.body, &body_start)) return;
    add_environment(std::move(definition));
    read_inside(body_start);
  }

  // \NewDocumentEnvironment{name}{spec}{begin}{end}
  void document_environment() {
    Definition definition{Kind::kEnvironment, {}, {}, false, {}};
    std::string spec;
    if (!take_group(definition.name) || !take_group(spec)) return;
    definition.name = trimmed(definition.name);
    std::size_t body_start = 0;
    if (!take_group(definition.body, &body_start)) return;
    definition.parameters = document_parameters(spec);
    add_environment(std::move(definition));
    read_inside(body_start);
  }

  void add_environment(Definition definition) {
    if (definition.name.empty() ||
        definition.name.find_first_of("#\\{}") != std::string::npos)
      return;
    if (definition.kind == Kind::kEnvironment && opens_verbatim(definition.body))
      owner_.verbatim_environments_.insert(definition.name);
    add(std::move(definition));
  }

  // Begin code that runs a verbatim environment of its own.
  static bool opens_verbatim(const std::string& code) {
    for (const char* verbatim : {"\\verbatim", "\\Verbatim", "\\lstlisting", "\\comment",
                                 "\\VerbatimEnvironment", "\\BVerbatim", "\\LVerbatim"})
      if (code.find(verbatim) != std::string::npos) return true;
    return false;
  }

  // \newtheorem{name}..., \newtheorem*{name}...
  void theorem() {
    take_star();
    std::string name;
    if (!take_group(name)) return;
    add_environment({Kind::kTheorem, trimmed(name), {}, false, theorem_title()});
  }

  // [options]{a,b}: calls `take(name)` for each name of the list, trimmed.
  template <class Take>
  void each_listed_name(Take take) {
    std::string options, names;
    take_bracket(options);
    if (!take_group(names)) return;
    for (std::size_t start = 0; start <= names.size();) {
      const std::size_t end = std::min(names.find(',', start), names.size());
      take(trimmed(std::string_view(names).substr(start, end - start)));
      start = end + 1;
    }
  }

  // \declaretheorem[options]{name,name}
  void declared_theorem() {
    each_listed_name([this](const std::string& name) {
      add_environment({Kind::kTheorem, name, {}, false, {}});
    });
  }

  void math_operator() {
    take_star();
    Definition definition{Kind::kMathOperator, {}, {}, false, {}};
    if (take_command_name(definition.name)) add(std::move(definition));
  }

  void verbatim_environment(bool minted) {
    std::string name;
    if (!take_group(name)) return;
    name = trimmed(name);
    if (minted) name += "code";  // \newminted{lang}{...} makes the environment langcode
    owner_.verbatim_environments_.insert(name);
    add_environment({Kind::kVerbatimEnvironment, name, {}, false, {}});
  }

  // \catcode`\"=13, \catcode`"=\active, \catcode34=13: " becomes active;
  // \catcode`\@=11 and =12 do what \makeatletter and \makeatother do.
  void catcode() {
    skip_space();
    int byte = -1;
    if (peek() == '`') {
      ++i_;
      if (peek() == '\\') ++i_;
      byte = peek();
      if (byte >= 0) ++i_;
    } else {
      int value = 0;
      bool digits = false;
      while (peek() >= '0' && peek() <= '9' && value < 256) {
        value = value * 10 + (peek() - '0');
        ++i_;
        digits = true;
      }
      if (digits && value < 256) byte = value;
    }
    if (byte < 0) return;
    while (peek() == ' ' || peek() == '=') ++i_;
    if (follows("13") || follows("\\active")) {
      owner_.active_.insert(static_cast<unsigned char>(byte));
      if (depth_of_braces_ == 0) owner_.active_outside_groups_.insert(static_cast<unsigned char>(byte));
    }
    if (byte == '@' && follows("11")) at_letter_ = true;  // as \makeatletter
    if (byte == '@' && follows("12")) at_letter_ = package_;
  }

  // \begin{document} ends the preamble; a verbatim environment is passed over, since
  // the definitions it shows are examples.
  void begin() {
    std::string name;
    const std::size_t at = i_;
    if (!take_group(name)) return;
    name = trimmed(name);
    if (name == "document" && depth_of_braces_ == 0) {
      preamble_ = package_;
      begins_document_ = true;
    } else if (is_verbatim_environment(name)) {
      skip_past("\\end{" + name + "}");
    } else {
      i_ = at;
    }
  }

  bool is_verbatim_environment(std::string_view name) const {
    return built_in_rules().environment(name).body == EnvironmentBody::kVerbatim ||
           owner_.verbatim_environments_.count(name);
  }

  // Up to and past `end`, or to the end of the file.
  void skip_past(const std::string& end) {
    while (has(i_ + end.size() - 1)) {
      if (text_.compare(i_, end.size(), end) == 0) {
        i_ += end.size();
        return;
      }
      ++i_;
      forget_read();
    }
    i_ = text_.size();
  }

  // \verb|...|: to the delimiter's next occurrence on the line.
  // In a body, \verb reads nothing at its definition: it stops at the body's end.
  void skip_verb() {
    const std::size_t end = end_of_body();
    if (peek() == '*') ++i_;
    const int delimiter = peek();
    if (delimiter < 0 || is_white(delimiter)) return;
    ++i_;
    while (i_ < end && peek() >= 0 && peek() != delimiter && peek() != '\n') ++i_;
    if (i_ < end && peek() == delimiter) ++i_;
  }

  // \usepackage[options]{a,b}: each name that has a file with `extension` beside.
  void load_packages(const char* extension, bool preamble) {
    each_listed_name([&](const std::string& name) {
      note_short_verbatim_of(name + extension);
      if (is_local_name(name)) owner_.read(directory_ + name + extension, preamble, depth_ + 1);
    });
  }

  // Classes of TeX's own tree that make a byte short verbatim as they load, for the
  // documents written in them (|\command|): their definitions are not beside the book.
  void note_short_verbatim_of(const std::string& file) {
    static constexpr std::pair<std::string_view, unsigned char> kShortVerbatim[] = {
        {"ltxguide.cls", '|'},
        {"ltxdoc.cls", '|'},
    };
    for (const auto& [loaded, byte] : kShortVerbatim)
      if (file == loaded) owner_.short_verbatim_.insert(byte);
  }

  // \verbatiminput{file}, \lstinputlisting[options]{file}, \VerbatimInput[options]{file},
  // \inputminted[options]{language}{file}: the file is printed as it stands.
  void list_verbatim(bool language) {
    take_star();
    std::string skipped;
    take_bracket(skipped);
    if (language && !take_group(skipped)) return;
    std::string name;
    if (!take_group(name)) return;
    TexDefinitions::FileId id;
    if (file_id((directory_ + trimmed(name)).c_str(), id)) owner_.verbatim_files_.insert(id);
  }

  // \input{name}, \input name, \include{name}: name.tex, or name as it stands.
  void load_input(bool bare_allowed) {
    std::string name;
    skip_space();
    if (peek() == '{') {
      if (!take_group(name)) return;
    } else if (bare_allowed) {
      const std::size_t start = i_;
      while (has(i_) && !is_white(static_cast<unsigned char>(text_[i_])) &&
             text_[i_] != '\\' && text_[i_] != '}' && text_[i_] != '%')
        ++i_;
      name = text_.substr(start, i_ - start);
    }
    name = trimmed(name);
    if (name == "opmac" || name == "opmac.tex") owner_.opmac_ = true;
    if (!is_local_name(name)) return;
    const bool preamble = preamble_;
    if (has_extension(name, ".tex") || has_extension(name, ".sty") || has_extension(name, ".cls")) {
      owner_.read(directory_ + name, preamble, depth_ + 1);
      return;
    }
    struct stat info;
    const std::string with_tex = directory_ + name + ".tex";
    if (::stat(with_tex.c_str(), &info) == 0)
      owner_.read(with_tex, preamble, depth_ + 1);
    else
      owner_.read(directory_ + name, preamble, depth_ + 1);
  }

  static constexpr std::size_t kKeptBytes = 1 << 16;
  static constexpr std::size_t kMaxName = 64;  // of a control sequence named by \csname
  static constexpr std::size_t kMaxPiece = 64 * 1024;  // of the held bytes lexed at once
  static constexpr std::size_t kMaxGroup = 1 << 20;  // a longer "body" is no definition

  TexDefinitions& owner_;
  const std::size_t file_number_;  // of the files read, counted from 1
  std::string text_;  // the bytes of the file from some point before the reading point
  const std::string directory_;
  const int depth_;
  std::size_t i_ = 0;
  std::size_t erased_ = 0;  // the bytes of the file before text_
  std::vector<std::size_t> body_ends_;  // the closing braces of the bodies being read,
                                        // counted from the file's start, innermost last
  bool package_ = false;    // a .sty or .cls: all preamble, '@' a letter
  bool at_letter_ = false;
  bool preamble_ = false;   // loads from here are loads from a preamble
  bool begins_document_ = false;  // \begin{document} was read outside braces
  long depth_of_braces_ = 0;
  bool input_ended_ = false;  // the held bytes reach the end of the input
  Lexer lexer_;
  // A lexer of the held bytes, made when first needed.
  struct HeldLexer {
    explicit HeldLexer(const Catcodes& codes) : lexer(in, nullptr, codes) {}
    InFile in;
    Lexer lexer;
  };
  std::unique_ptr<HeldLexer> held_;
};

TexDefinitions* tex_definitions = nullptr;

void TexDefinitions::read_file(const std::string& name) { read(name, false, 0); }

void TexDefinitions::read(const std::string& name, bool preamble, int depth) {
  FileId id;
  if (depth > kMaxLoadDepth || !file_id(name.c_str(), id)) return;
  if (preamble && depth > 0) preamble_files_.insert(id);
  if (!read_.insert(id).second || files_read_ >= kMaxFiles) return;
  ++files_read_;
  struct stat info;
  if (::stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  InFile file;
  if (!file.open(name.c_str())) return;
  DefinitionReader reader(*this, name, file, preamble, depth);
  reader.read();
  if (reader.begins_document()) documents_begun_.insert(id);
}

TexDefinitions::Preamble TexDefinitions::preamble_of(const char* name) const {
  FileId id;
  if (!file_id(name, id) || preamble_files_.count(id) == 0) return Preamble::kNone;
  return documents_begun_.count(id) ? Preamble::kUpToDocument : Preamble::kWhole;
}

bool TexDefinitions::listed_verbatim(const char* name) const {
  FileId id;
  return file_id(name, id) && verbatim_files_.count(id) > 0;
}

bool TexDefinitions::ignores_spaces_after(std::string_view name) const {
  constexpr std::string_view kIgnore = "\\ignorespaces";
  for (const Definition& definition : definitions_) {
    if (definition.kind != Definition::Kind::kCommand || definition.name != name) continue;
    std::string_view body = definition.body;
    while (!body.empty() && is_white(static_cast<unsigned char>(body.back()))) body.remove_suffix(1);
    if (body.size() >= kIgnore.size() && body.substr(body.size() - kIgnore.size()) == kIgnore)
      return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Inferring the rules

namespace {

using Definition = TexDefinitions::Definition;
using Kind = Definition::Kind;

// Control words that only math takes, so a body made of them is math.
constexpr std::string_view kMathOnly[] = {
    "alpha", "beta", "gamma", "delta", "epsilon", "varepsilon", "zeta", "eta", "theta",
    "vartheta", "iota", "kappa", "lambda", "mu", "nu", "xi", "pi", "varpi", "rho", "varrho",
    "sigma", "varsigma", "tau", "upsilon", "phi", "varphi", "chi", "psi", "omega", "Gamma",
    "Delta", "Theta", "Lambda", "Xi", "Pi", "Sigma", "Upsilon", "Phi", "Psi", "Omega", "frac",
    "dfrac", "tfrac", "sqrt", "sum", "prod", "int", "oint", "lim", "limsup", "liminf", "sup",
    "inf", "max", "min", "mathbf", "mathrm", "mathit", "mathcal", "mathbb", "mathfrak",
    "mathsf", "mathtt", "mathscr", "boldsymbol", "bm", "left", "right", "middle", "bigl",
    "bigr", "Bigl", "Bigr", "langle", "rangle", "lVert", "rVert", "lvert", "rvert", "vdash",
    "dashv", "models", "to", "mapsto", "gets", "cdot", "cdots", "times", "circ", "leq", "le",
    "geq", "ge", "neq", "ne", "in", "notin", "ni", "subset", "subseteq", "supset", "supseteq",
    "cup", "cap", "wedge", "vee", "neg", "lnot", "forall", "exists", "infty", "partial",
    "nabla", "equiv", "approx", "sim", "simeq", "cong", "propto", "overline", "hat", "widehat",
    "bar", "tilde", "widetilde", "vec", "dot", "ddot", "operatorname", "mid", "colon", "pm",
    "mp", "oplus", "otimes", "bigcup", "bigcap", "bigoplus", "bigotimes", "rightarrow",
    "leftarrow", "Rightarrow", "Leftarrow", "leftrightarrow", "Leftrightarrow",
    "longrightarrow", "longmapsto", "iff", "implies", "ell", "emptyset", "varnothing",
    "binom", "pmod", "bmod", "prime", "star", "ast", "setminus", "lfloor", "rfloor", "lceil",
    "rceil", "uparrow", "downarrow", "hookrightarrow", "twoheadrightarrow", "overset",
    "underset", "stackrel", "xrightarrow", "xleftarrow", "sqcup", "sqcap", "triangleq",
    "coloneqq", "llbracket", "rrbracket", "vDash", "Vdash", "leadsto", "top", "bot",
};

// A byte that the scanner may read as an active character of the book's: not the
// tie, which is active in every format already and means a blank, nor a byte that
// the scanner reads for its own structure.
bool may_be_active(unsigned char byte) {
  return byte != '~' && !is_white(byte) && byte != '\\' && byte != '{' && byte != '}' &&
         byte != '%';
}

bool is_math_only_name(std::string_view name) {
  static const std::unordered_set<std::string_view> names(std::begin(kMathOnly), std::end(kMathOnly));
  return names.count(name) != 0;
}

// The control words of a body, in order, and whether math or text is opened in it
// directly.
struct BodyTokens {
  std::vector<std::string> words;
  bool opens_math = false;     // $, \(, \[, \ensuremath, \begin
  bool script_on_top = false;  // ^ or _ outside braces
  bool text_on_top = false;    // a word of two letters or more outside braces
};

// The classes a body is read by: TeX's, with the ASCII letters as the only letters,
// so that each word token is a run of them, and '@' a letter of control words where
// the body was defined with it one.
Catcodes body_codes(bool at_letter) {
  Catcodes codes = Catcodes::tex();
  for (int c = 1; c < 256; ++c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    codes.set_letter(byte, is_ascii_letter(c));
  }
  codes.set_ascii_names(true);
  codes.set_at_letter(at_letter);
  return codes;
}

// Reads the bodies of definitions, one after another, through one input and a
// lexer for each of the two ways of reading '@'.
class BodyReader {
 public:
  BodyReader() : lexers_{{in_, nullptr, body_codes(false)}, {in_, nullptr, body_codes(true)}} {}

  // The body is read in pieces that the input buffer holds, each ending with a line
  // feed where one lies in it: no token goes on past a line feed. A piece of a line
  // longer than that may end inside a comment, which then goes on to the next line
  // feed; a word or control word that runs across its end is cut in two.
  BodyTokens tokens_of(const std::string& body, bool at_letter) {
    constexpr std::size_t kPiece = 64 * 1024;
    BodyTokens tokens;
    long depth = 0;
    std::string_view rest = body;
    while (!rest.empty()) {
      std::size_t length = rest.size();
      if (length > kPiece) {
        const std::size_t line_end = rest.rfind('\n', kPiece - 1);
        length = line_end == std::string_view::npos ? kPiece : line_end + 1;
      }
      const bool in_comment = add_tokens_of(rest.substr(0, length), lexers_[at_letter], tokens, depth);
      rest.remove_prefix(length);
      if (in_comment) {
        const std::size_t line_end = rest.find('\n');
        rest.remove_prefix(line_end == std::string_view::npos ? rest.size() : line_end + 1);
      }
    }
    return tokens;
  }

 private:
  // Adds to `tokens` what `lexer` finds in `bytes`, with `depth` the braces open
  // before them; true when they end inside a comment.
  bool add_tokens_of(std::string_view bytes, Lexer& lexer, BodyTokens& tokens, long& depth) {
    if (!in_.open_bytes(bytes.data(), bytes.size())) return false;
    lexer.restart();
    bool in_comment = false;
    for (Token token = lexer.next(); token.kind != TokenKind::kEnd; token = lexer.next()) {
      in_comment = token.kind == TokenKind::kComment && token.bytes[token.length - 1] != '\n';
      switch (token.kind) {
        case TokenKind::kControlWord: {
          std::string word(token.bytes + 1, token.length - 1);
          if (word == "ensuremath" || word == "begin") tokens.opens_math = true;
          tokens.words.push_back(std::move(word));
          break;
        }
        case TokenKind::kControlSymbol:
          if (token.length == 1) tokens.words.emplace_back();  // a backslash that ends the body
          else if (token.bytes[1] == '(' || token.bytes[1] == '[') tokens.opens_math = true;
          break;
        case TokenKind::kMathShift:
          tokens.opens_math = true;
          break;
        case TokenKind::kGroupBegin:
          ++depth;
          break;
        case TokenKind::kGroupEnd:
          --depth;
          break;
        case TokenKind::kOther:
          if (depth == 0 && token.text().find_first_of("^_") != std::string_view::npos)
            tokens.script_on_top = true;
          break;
        case TokenKind::kWord:
          if (depth == 0 && token.length >= 2) tokens.text_on_top = true;
          break;
        default:
          break;
      }
    }
    return in_comment;
  }

  InFile in_;
  Lexer lexers_[2];  // '@' no letter, and a letter
};

// How each parameter of a body is used, from a scan of the body as text.
class ParameterUses final : public WordSink {
 public:
  static constexpr unsigned kText = 1, kTitle = 2, kOther = 4;
  void parameter(int number, ParameterUse use) override {
    uses_[number] |= use == ParameterUse::kText ? kText : use == ParameterUse::kTitle ? kTitle
                                                                                   : kOther;
  }
  void parameter_properties(int number, unsigned char properties) override {
    properties_ |= properties;
    (void)number;
  }
  void all_other() {
    for (unsigned& use : uses_) use = kOther;
  }
  unsigned of(int number) const { return number >= 1 && number <= 9 ? uses_[number] : 0; }
  /// The RuleProperty bits of the places where the body puts parameters in text:
  /// \newcommand\define[1]{\textbf{#1}} emphasises.
  unsigned char properties() const { return properties_; }

 private:
  unsigned uses_[10] = {};
  unsigned char properties_ = 0;
};

// The rule that inference gave a definition, kept to tell when a round changes it.
struct InferredRule {
  enum class Of { kNothingYet, kKept, kCommand, kEnvironment };
  Of of = Of::kNothingYet;  // kKept: the definition leaves the rule as it is
  CommandAction action = CommandAction::kArguments;
  EnvironmentBody body = EnvironmentBody::kText;
  ArgumentList arguments;
  unsigned char properties = 0;  // RuleProperty bits

  static InferredRule kept() { return {Of::kKept, {}, {}, {}}; }
  static InferredRule command(CommandAction action, ArgumentList arguments) {
    return {Of::kCommand, action, {}, std::move(arguments)};
  }
  static InferredRule environment(EnvironmentBody body, ArgumentList arguments) {
    return {Of::kEnvironment, {}, body, std::move(arguments)};
  }
  bool operator==(const InferredRule& other) const {
    return of == other.of && action == other.action && body == other.body &&
           arguments == other.arguments && properties == other.properties;
  }
  bool operator!=(const InferredRule& other) const { return !(*this == other); }
};

class RuleInference {
 public:
  RuleInference(const std::vector<Definition>& definitions, TexRules& rules)
      : definitions_(definitions), rules_(rules), applied_(definitions.size()) {
    for (const Definition& definition : definitions) {
      if (definition.kind == Kind::kMathOperator) math_only_.insert(definition.name);
      if (definition.kind == Kind::kCommand) {
        defined_.insert(definition.name);
        if (definition.declares_parameters) with_parameters_.insert(definition.name);
        if (definition.declares_parameters) first_file_.emplace(definition.name, definition.file);
        for (const TexDefinitions::Parameter& parameter : definition.parameters)
          if (parameter.kind == ParameterKind::kDelimited && parameter.bytes.size() > 1 &&
              parameter.bytes[0] == '\\')
            known_ends_.insert(parameter.bytes.substr(1));
      }
    }
    read_bodies();
  }

  void run() {
    find_verbatim_making();
    find_math_only();
    // Every macro starts as taking no text, so that bodies that call macros not yet
    // inferred (or themselves) read their arguments as it declares them.
    for (const Definition& definition : definitions_)
      if (definition.kind == Kind::kCommand && definition.declares_parameters)
        rules_.define_command(definition.name, CommandAction::kArguments,
                              arguments_of(definition, ParameterUses()), true);
    for (int pass = 0; pass < kMaxPasses; ++pass) {
      bool changed = false;
      for (std::size_t i = 0; i < definitions_.size(); ++i) changed |= apply(i);
      if (!changed) break;
    }
  }

 private:
  // Reads the bodies of the macros and environments once: with '@' a letter, and as
  // they were defined where that differs.
  void read_bodies() {
    at_tokens_.resize(definitions_.size());
    defined_tokens_.resize(definitions_.size());
    const auto reader = std::make_unique<BodyReader>();
    for (std::size_t i = 0; i < definitions_.size(); ++i) {
      const Definition& definition = definitions_[i];
      if (definition.kind != Kind::kCommand && definition.kind != Kind::kActiveCharacter &&
          definition.kind != Kind::kEnvironment)
        continue;
      at_tokens_[i] = reader->tokens_of(definition.body, true);
      if (!definition.at_letter) defined_tokens_[i] = reader->tokens_of(definition.body, false);
    }
  }

  std::size_t index_of(const Definition& definition) const {
    return static_cast<std::size_t>(&definition - definitions_.data());
  }
  // The body's tokens with '@' a letter.
  const BodyTokens& tokens_at_letter(const Definition& definition) const {
    return at_tokens_[index_of(definition)];
  }
  // The body's tokens as TeX read them where it was defined.
  const BodyTokens& tokens_as_defined(const Definition& definition) const {
    return definition.at_letter ? tokens_at_letter(definition) : defined_tokens_[index_of(definition)];
  }

  // Commands whose bodies are math alone are math-only themselves.
  void find_math_only() {
    for (bool changed = true; changed;) {
      changed = false;
      for (const Definition& definition : definitions_)
        if (definition.kind == Kind::kCommand && !math_only_.count(definition.name) &&
            is_math_body(definition)) {
          math_only_.insert(definition.name);
          changed = true;
        }
    }
  }

  // A body that makes the special characters ordinary, or calls a macro that does,
  // at most kMaxVerbatimHops macros deep. Deeper, the verbatim reading is one branch
  // of a macro's work, not what the macro does (an index character whose |...| form
  // reads its argument verbatim).
  void find_verbatim_making() {
    std::map<std::string, int> hops;
    for (bool changed = true; changed;) {
      changed = false;
      for (const Definition& definition : definitions_) {
        if (definition.kind != Kind::kCommand && definition.kind != Kind::kActiveCharacter &&
            definition.kind != Kind::kEnvironment)
          continue;
        const int found = verbatim_hops(definition, hops);
        if (found > kMaxVerbatimHops) continue;
        const auto [at, added] = hops.emplace(key_of(definition), found);
        if (!added && at->second <= found) continue;
        at->second = found;
        changed = true;
      }
    }
    for (const auto& [key, count] : hops) verbatim_making_.insert(key);
  }

  static std::string key_of(const Definition& definition) {
    return definition.kind == Kind::kCommand ? definition.name
                                             : "\x01" + std::string(1, definition.kind == Kind::kEnvironment ? 'e' : 'a') + definition.name;
  }

  // How many macros deep the body makes the special characters ordinary: 0 when it
  // does so itself, 1 + that of the nearest verbatim-making macro it calls, or more
  // than kMaxVerbatimHops when it does not.
  int verbatim_hops(const Definition& definition, const std::map<std::string, int>& hops) const {
    if (makes_verbatim(definition)) return 0;
    int nearest = kMaxVerbatimHops + 1;
    for (const std::string& word : tokens_at_letter(definition).words) {
      const auto found = hops.find(word);
      if (found != hops.end()) nearest = std::min(nearest, found->second + 1);
    }
    return nearest;
  }

  // True when the body itself makes the special characters ordinary.
  bool makes_verbatim(const Definition& definition) const {
    const std::string& body = definition.body;
    for (const std::string& word : tokens_at_letter(definition).words)
      if (word == "dospecials" || word == "@sanitize") return true;
    // \catcode`\\=12, `\{ or `\% set to other
    for (std::size_t at = body.find("catcode"); at != std::string::npos;
         at = body.find("catcode", at + 1)) {
      std::size_t i = at + 7;
      while (i < body.size() && body[i] == ' ') ++i;
      if (i + 2 >= body.size() || body[i] != '`' || body[i + 1] != '\\') continue;
      const char byte = body[i + 2];
      if (byte != '\\' && byte != '{' && byte != '%') continue;
      i += 3;
      while (i < body.size() && (body[i] == ' ' || body[i] == '=')) ++i;
      if (body.compare(i, 2, "12") == 0 || body.compare(i, 6, "\\other") == 0 ||
          body.compare(i, 7, "\\@other") == 0)
        return true;
    }
    return false;
  }

  bool is_math_body(const Definition& definition) const {
    const BodyTokens& tokens = tokens_as_defined(definition);
    if (tokens.opens_math || tokens.text_on_top) return false;
    if (tokens.script_on_top) return true;
    return std::any_of(tokens.words.begin(), tokens.words.end(), [this](const std::string& w) {
      return is_math_only_name(w) || math_only_.count(w);
    });
  }

  ParameterUses uses_in(const Definition& definition) const {
    ParameterUses uses;
    if (is_math_body(definition)) {
      uses.all_other();
      return uses;
    }
    InFile body;
    if (!body.open_bytes(definition.body.data(), definition.body.size())) {
      uses.all_other();
      return uses;
    }
    TexScanOptions options;
    options.parameters = &uses;
    options.at_letter = definition.at_letter;
    TexScanner scanner(body, nullptr, rules_, nullptr, options);
    while (scanner.getword()) {
    }
    return uses;
  }

  static ArgumentKind kind_for(unsigned use, ArgumentKind text, ArgumentKind title,
                               ArgumentKind other) {
    const bool typeset = use & ParameterUses::kText;
    if ((use & ParameterUses::kTitle) || (typeset && (use & ParameterUses::kOther))) return title;
    return typeset ? text : other;
  }

  ArgumentList arguments_of(const Definition& definition, const ParameterUses& uses) const {
    using K = ArgumentKind;
    ArgumentList arguments;
    for (const TexDefinitions::Parameter& parameter : definition.parameters) {
      switch (parameter.kind) {
        case ParameterKind::kStar:
          arguments.push_back({K::kStar, {}});
          break;
        case ParameterKind::kVerbatim:
          arguments.push_back({K::kVerbatim, {}});
          break;
        case ParameterKind::kLiteral:
          if (!parameter.bytes.empty()) arguments.push_back({K::kLiteral, parameter.bytes});
          break;
        case ParameterKind::kDelimited:  // typeset, it is a title: no mark may split it
          if (!parameter.bytes.empty())
            arguments.push_back({kind_for(uses.of(parameter.number), K::kTitleUntil, K::kTitleUntil,
                                          K::kUntil),
                                 parameter.bytes});
          break;
        case ParameterKind::kMaybe:
          arguments.push_back({K::kMaybe, parameter.bytes});
          break;
        case ParameterKind::kOptionalUntil:
          arguments.push_back({kind_for(uses.of(parameter.number), K::kOptionalTitleUntil,
                                        K::kOptionalTitleUntil, K::kOptionalUntil),
                               parameter.bytes});
          break;
        case ParameterKind::kEmbellishments:
          arguments.push_back({K::kEmbellishments, parameter.bytes});
          break;
        case ParameterKind::kBody:
          break;  // the environment's body, which environment_rule() judges
        case ParameterKind::kOptional:
          arguments.push_back({kind_for(uses.of(parameter.number), K::kOptionalText,
                                        K::kOptionalTitle, K::kOptionalName), {}});
          break;
        case ParameterKind::kMandatory:
          arguments.push_back(
              {kind_for(uses.of(parameter.number), K::kText, K::kTitle, K::kName), {}});
          break;
      }
    }
    return arguments;
  }

  // The call that a body ends with: a control word and the {...} groups that follow
  // it up to the body's end, the arguments the body already gives it
  // (\DeclareRobustCommand\classname{\name@idx{document class}}), or a control word
  // and the one byte behind it that would open its verbatim argument (\verb|).
  struct TailCall {
    std::string name;    // empty when the body ends otherwise
    int given = 0;       // its {...} arguments in the body
    char delimiter = 0;  // the byte behind it, when no group follows it
  };
  static TailCall tail_call(const Definition& definition) {
    std::string_view body = definition.body;
    auto trim = [&body] {
      while (!body.empty() && is_white(static_cast<unsigned char>(body.back()))) body.remove_suffix(1);
    };
    auto escaped = [&body](std::size_t at) { return at > 0 && body[at - 1] == '\\'; };
    TailCall call;
    trim();
    while (!body.empty() && body.back() == '}' && !escaped(body.size() - 1)) {
      long depth = 0;
      std::size_t open = body.size();
      while (open-- > 0) {
        if (escaped(open)) continue;
        if (body[open] == '}') ++depth;
        if (body[open] == '{' && --depth == 0) break;
      }
      if (open == std::string_view::npos) return {};
      body = body.substr(0, open);
      ++call.given;
      trim();
    }
    if (call.given == 0 && body.size() >= 2 && !is_white(static_cast<unsigned char>(body.back())) &&
        !is_ascii_letter(body.back()) && body.back() != '@' && !escaped(body.size() - 1)) {
      call.delimiter = body.back();
      body.remove_suffix(1);
      if (!body.empty() && body.back() == '*') body.remove_suffix(1);
    }
    std::size_t start = body.size();
    while (start > 0 && (is_ascii_letter(body[start - 1]) ||
                         (definition.at_letter && body[start - 1] == '@')))
      --start;
    if (start == body.size() || start == 0 || body[start - 1] != '\\') return {};
    call.name = std::string(body.substr(start));
    return call;
  }

  // What the command that a body ends with still reads when it is called there: the
  // arguments behind those the body gives it, or verbatim text up to the delimiter
  // that the body begins. False when that is not known: the body ends otherwise, or
  // in a command without a rule, or the arguments given do not fit.
  bool rest_of_tail_call(const Definition& definition, ArgumentList& rest) const {
    using K = ArgumentKind;
    const TailCall call = tail_call(definition);
    if (call.name.empty() || call.name == definition.name || (call.given == 0 && !call.delimiter))
      return false;
    if (!rules_.knows_command(call.name) && !defined_.count(call.name)) return false;
    const CommandRule& rule = rules_.command(call.name);
    if (rule.action != CommandAction::kArguments || rule.arguments.empty()) return false;
    if (call.delimiter) {
      if (rule.arguments.back().kind != K::kVerbatim) return false;
      rest = {{K::kVerbatimUntil, std::string(1, call.delimiter)}};
      return true;
    }
    rest = rule.arguments;
    for (int k = 0; k < call.given; ++k)
      if (!drop_given_argument(rest)) return false;
    // That the called macro may read on is a guess about its own tail: the caller,
    // whose call gives the arguments, does not make it its own.
    if (!rest.empty() && rest.back().kind == K::kAnyTitles) rest.pop_back();
    return true;
  }

  // Takes from `rest` what one {...} group given to the command reads: the optional
  // arguments before it are absent, and the first mandatory one is the group. False
  // for an argument that no group fills.
  static bool drop_given_argument(ArgumentList& rest) {
    using K = ArgumentKind;
    auto optional = [](const Argument& argument) {
      switch (argument.kind) {
        case K::kStar: case K::kOptionalName: case K::kOptionalText: case K::kOptionalTitle:
        case K::kParenthesisName: case K::kMaybe: case K::kOptionalUntil:
        case K::kOptionalTitleUntil: case K::kEmbellishments:
          return true;
        default:
          return false;
      }
    };
    while (!rest.empty() && optional(rest.front())) rest.erase(rest.begin());
    if (rest.empty()) return true;  // the group is text after the call
    switch (rest.front().kind) {
      case K::kText: case K::kMathText: case K::kName: case K::kTitle: case K::kRaw:
      case K::kVerbatim: case K::kCommand: case K::kFile: case K::kTikz:
        rest.erase(rest.begin());
        return true;
      default:
        return false;
    }
  }

  // A macro without parameters that ends by calling another command takes what that
  // command takes: \newcommand\foo{\@ifstar\foo@s\foo@n}; behind the arguments the
  // body gives it, when it gives some.
  ArgumentList tail_arguments(const Definition& definition) const {
    using K = ArgumentKind;
    ArgumentList rest;
    if (rest_of_tail_call(definition, rest)) return rest;
    const std::string tail = last_control_word(definition);
    if (tail.empty() || tail == definition.name) return {};
    ArgumentList arguments;
    std::string_view head = definition.body;
    while (!head.empty() && is_white(static_cast<unsigned char>(head.front()))) head.remove_prefix(1);
    if (head.substr(0, 8) == "\\@ifstar") arguments.push_back({K::kStar, {}});
    const bool optional = head.substr(0, 12) == "\\@ifnextchar" || head.substr(0, 9) == "\\@testopt";
    if (optional) arguments.push_back({K::kOptionalName, {}});
    ArgumentList called;
    if (!rules_.knows_command(tail) && !defined_.count(tail)) {
      called = {{K::kAnyTitles, {}}};
    } else {
      const CommandRule& rule = rules_.command(tail);
      if (rule.action != CommandAction::kArguments) return {};
      called = rule.arguments;
    }
    // The option that \@ifnextchar tests for is the called macro's "[#1]".
    if (optional && called.size() >= 2 && called[0] == Argument{K::kLiteral, "["} &&
        called[1] == Argument{K::kUntil, "]"})
      called.erase(called.begin(), called.begin() + 2);
    arguments.insert(arguments.end(), called.begin(), called.end());
    return arguments;
  }

  // The control word that a body ends with, behind closing braces and blanks; empty
  // when it ends otherwise.
  static std::string last_control_word(const Definition& definition) {
    std::string_view body = definition.body;
    while (!body.empty() && (is_white(static_cast<unsigned char>(body.back())) || body.back() == '}'))
      body.remove_suffix(1);
    std::size_t start = body.size();
    while (start > 0 && (is_ascii_letter(body[start - 1]) ||
                         (definition.at_letter && body[start - 1] == '@')))
      --start;
    if (start == body.size() || start == 0 || body[start - 1] != '\\') return {};
    return std::string(body.substr(start));
  }

  // A body that ends by calling a command it cannot know (one named by \csname, or
  // without a rule) may leave it more arguments to read: what follows the call in
  // braces is taken as the guessed command's would be, and marked behind.
  bool may_read_on(const Definition& definition) const {
    const std::string tail = last_control_word(definition);
    if (tail.empty() || tail == definition.name) return false;
    return tail == "endcsname" || (!rules_.knows_command(tail) && !defined_.count(tail));
  }

  // The body an environment's begin code opens: that of the first math, verbatim or
  // picture environment it begins (with \begin, or by name with \csname, then not
  // verbatim), or of \[, \( or $$.
  EnvironmentBody body_opened(const Definition& definition) const {
    if (verbatim_making_.count(key_of(definition))) return EnvironmentBody::kVerbatim;
    const std::string& code = definition.body;
    for (std::size_t i = 0; i < code.size(); ++i) {
      if (code[i] == '$' && i + 1 < code.size() && code[i + 1] == '$') return EnvironmentBody::kMath;
      if (code[i] != '\\' || i + 1 >= code.size()) continue;
      if (code[i + 1] == '[' || code[i + 1] == '(') return EnvironmentBody::kMath;
      std::size_t end = i + 1;
      while (end < code.size() && is_ascii_letter(code[end])) ++end;
      std::string name = code.substr(i + 1, end - i - 1);
      const bool by_name = name == "csname";
      if (name == "begin") {
        const std::size_t open = code.find('{', end);
        const std::size_t close = code.find('}', end);
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        name = trimmed(std::string_view(code).substr(open + 1, close - open - 1));
      } else if (name == "csname") {  // \csname multline*\endcsname begins multline*
        const std::size_t close = code.find("\\endcsname", end);
        if (close == std::string::npos) continue;
        name = trimmed(std::string_view(code).substr(end, close - end));
      }
      if (name == "VerbatimEnvironment") return EnvironmentBody::kVerbatim;
      if (name.empty() || name == definition.name) continue;
      const EnvironmentBody body = rules_.environment(name).body;
      // One begun by name whose body is verbatim is, more often than not, one that a
      // verbatim-making macro merely ends: its body is not taken over.
      if (by_name && body == EnvironmentBody::kVerbatim) continue;
      if (body != EnvironmentBody::kText) return body;
    }
    return EnvironmentBody::kText;
  }

  // Sets the rule of definition `i` when it differs from what was set before; true
  // when it changed.
  bool apply(std::size_t i) {
    using K = ArgumentKind;
    const Definition& definition = definitions_[i];
    InferredRule rule;
    switch (definition.kind) {
      case Kind::kCommand:
        rule = command_rule(definition);
        break;
      case Kind::kAlias:
        rule = alias_rule(definition);
        break;
      case Kind::kEnvironment:
        rule = environment_rule(definition);
        break;
      case Kind::kTheorem:
        rule = InferredRule::environment(EnvironmentBody::kText, {{K::kOptionalTitle, {}}});
        if (is_definition_kind(definition)) rule.properties = kDefinitionProperty;
        if (applied_[i] != rule) set_environment(definition.name, rule);
        break;
      case Kind::kVerbatimEnvironment:
        rule = InferredRule::environment(EnvironmentBody::kVerbatim, {{K::kOptionalName, {}}});
        if (applied_[i] != rule) set_environment(definition.name, rule);
        break;
      case Kind::kMathOperator:
        rule = InferredRule::command(CommandAction::kArguments, {});
        if (applied_[i] != rule) rules_.define_command(definition.name, rule.action, rule.arguments, false);
        break;
      case Kind::kActiveCharacter:
        rule = active_character_rule(definition);
        break;
    }
    if (applied_[i] == rule) return false;
    applied_[i] = rule;
    return true;
  }

  InferredRule command_rule(const Definition& definition) {
    if (verbatim_making_.count(definition.name)) {
      std::string end;
      if (definition.name.size() > 3 && definition.name.compare(0, 3, "beg") == 0)
        end = "\\end" + definition.name.substr(3);
      else if (defined_.count("end" + definition.name) || known_ends_.count("end" + definition.name))
        end = "\\end" + definition.name;
      if (!end.empty()) {
        InferredRule rule =
            InferredRule::command(CommandAction::kVerbatimTo, {{ArgumentKind::kUntil, end}});
        rules_.define_command(definition.name, rule.action, rule.arguments, true);
        return rule;
      }
    }
    // A macro defined with parameters somewhere keeps them where it is defined
    // without: that is a meaning for a moment (in a PDF string, inside a group).
    if (!definition.declares_parameters && with_parameters_.count(definition.name))
      return InferredRule::kept();
    if (definition.declares_parameters && first_file_.at(definition.name) != definition.file)
      return InferredRule::kept();
    const ParameterUses uses = definition.declares_parameters ? uses_in(definition) : ParameterUses();
    ArgumentList arguments = definition.declares_parameters ? arguments_of(definition, uses)
                                                            : tail_arguments(definition);
    ArgumentList rest;
    if (definition.declares_parameters && rest_of_tail_call(definition, rest))
      arguments.insert(arguments.end(), rest.begin(), rest.end());
    else if (definition.declares_parameters && may_read_on(definition))
      arguments.push_back({ArgumentKind::kAnyTitles, {}});
    InferredRule rule = InferredRule::command(CommandAction::kArguments, std::move(arguments));
    rule.properties = uses.properties();
    if (steps_section_counter(definition)) rule.properties |= kSectioningProperty;
    if (rule != applied_[&definition - definitions_.data()])
      rules_.define_command(definition.name, rule.action, rule.arguments,
                            definition.declares_parameters, rule.properties);
    return rule;
  }

  // An active character reads verbatim text when its body makes it, else the
  // arguments its parameters declare (\def<#1>{{\it#1\/}}: a title up to '>') when
  // some \catcode outside braces makes it active.
  InferredRule active_character_rule(const Definition& definition) {
    const unsigned char c = static_cast<unsigned char>(definition.name[0]);
    const std::size_t i = index_of(definition);
    if (verbatim_making_.count(key_of(definition))) {
      if (applied_[i] != InferredRule::kept()) rules_.add_verbatim_character(c);
      return InferredRule::kept();
    }
    // Active only inside a group, it is likely some other byte elsewhere: its
    // arguments are not read there.
    if (!definition.declares_parameters || definition.group_local || !may_be_active(c))
      return InferredRule::kept();
    InferredRule rule =
        InferredRule::command(CommandAction::kArguments, arguments_of(definition, uses_in(definition)));
    if (rule != applied_[i]) rules_.define_active_character(c, rule.arguments);
    return rule;
  }

  InferredRule alias_rule(const Definition& definition) {
    const std::string& target = definition.body;
    if (definition.name[0] == '\x01') {  // an active character let to a command
      if (verbatim_making_.count(target))
        rules_.add_verbatim_character(static_cast<unsigned char>(definition.name[1]));
      return InferredRule::kept();
    }
    if (with_parameters_.count(definition.name) || !rules_.knows_command(target))
      return InferredRule::kept();
    const CommandRule& target_rule = rules_.command(target);
    InferredRule rule = InferredRule::command(target_rule.action, target_rule.arguments);
    rule.properties = target_rule.properties;
    if (rule != applied_[&definition - definitions_.data()])
      rules_.define_command(definition.name, rule.action, rule.arguments, false, rule.properties);
    return rule;
  }

  InferredRule environment_rule(const Definition& definition) {
    const ParameterUses uses = uses_in(definition);
    EnvironmentBody body = body_opened(definition);
    // A body taken as an argument (xparse's b) is text only where the code typesets it.
    for (const TexDefinitions::Parameter& parameter : definition.parameters)
      if (parameter.kind == ParameterKind::kBody && body == EnvironmentBody::kText &&
          !(uses.of(parameter.number) & (ParameterUses::kText | ParameterUses::kTitle)))
        body = EnvironmentBody::kNoText;
    InferredRule rule = InferredRule::environment(body, arguments_of(definition, uses));
    if (rule != applied_[&definition - definitions_.data()]) set_environment(definition.name, rule);
    return rule;
  }

  void set_environment(const std::string& name, const InferredRule& rule) {
    rules_.define_environment(name, rule.body, rule.arguments, rule.properties);
  }

  // A plain TeX macro that begins a chapter or a section steps its counter:
  // "\global\advance\chapno by 1", "\stepcounter{section}"; a subsection's does not count.
  static bool steps_section_counter(const Definition& definition) {
    const std::string& body = definition.body;
    for (const char* step : {"\\advance", "stepcounter{"}) {
      for (std::size_t at = body.find(step); at != std::string::npos; at = body.find(step, at + 1)) {
        std::size_t i = at + std::strlen(step);
        while (i < body.size() && (body[i] == ' ' || body[i] == '\\')) ++i;
        std::size_t end = i;
        while (end < body.size() && is_ascii_letter(body[end])) ++end;
        const std::string counter = body.substr(i, end - i);
        if (counter.compare(0, 3, "sub") == 0) continue;
        if (counter.compare(0, 4, "chap") == 0 || counter.compare(0, 3, "sec") == 0) return true;
      }
    }
    return false;
  }

  // A theorem kind for definitions: its name or its title says so ("defn",
  // "Definition", "Definice").
  static bool is_definition_kind(const Definition& definition) {
    auto says_definition = [](const std::string& text) {
      for (const char* stem : {"def", "Def", "DEF"})
        if (text.compare(0, 3, stem) == 0) return true;
      return false;
    };
    return says_definition(definition.name) || says_definition(definition.body);
  }

  const std::vector<Definition>& definitions_;
  TexRules& rules_;
  std::vector<InferredRule> applied_;  // the rule last set for each definition
  std::set<std::string> verbatim_making_;
  std::set<std::string> math_only_;
  std::set<std::string> defined_;
  std::set<std::string> with_parameters_;  // commands that some definition gives parameters
  std::map<std::string, std::size_t> first_file_;  // the first file that does so
  std::set<std::string> known_ends_;  // control words that end a delimited parameter
  std::vector<BodyTokens> at_tokens_;       // of each macro's body, '@' a letter
  std::vector<BodyTokens> defined_tokens_;  // and as defined, where '@' was none
};

}  // namespace

void TexDefinitions::add_rules(TexRules& rules) const {
  for (unsigned char byte : short_verbatim_) rules.add_verbatim_character(byte);
  for (unsigned char byte : active_)
    if (may_be_active(byte)) rules.add_active_character(byte);
  if (opmac_) rules.add_opmac_rules();
  RuleInference(definitions_, rules).run();
}
