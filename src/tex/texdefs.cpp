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

#include "charclass.h"
#include "tex/lexer.h"
#include "tex/texbuiltins.h"
#include "tex/texscan.h"
#include "textstream.h"


namespace {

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
  kUsePackage, kLoadClass, kInput, kInclude, kVerb,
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
};

// For each first byte of the words of kActions, a bit for each of their lengths.
constexpr auto kActionLengthsByFirst = [] {
  std::array<std::uint64_t, 256> lengths{};
  for (const auto& [word, action] : kActions)
    lengths[static_cast<unsigned char>(word[0])] |= std::uint64_t{1} << word.size();
  return lengths;
}();

}  // namespace

// ---------------------------------------------------------------------------
// Reading definitions

// Reads one file's text through the lexer: finds the control words that define or
// load, and parses what follows them from the raw bytes. Everything else is passed
// over; so are comments.
//
// The lexer sees only control sequences, comments and braces: every other byte is
// ignored. Where the parse of a definition takes bytes that TeX reads on as text (the
// body of a definition, which is read inside too, or a group that does not close),
// they are read again: each such stretch is put before the rest of the input, read by
// a lexer of its own.
class DefinitionReader {
 public:
  DefinitionReader(TexDefinitions& owner, const std::string& name, InFile& file, bool preamble,
                   int depth)
      : owner_(owner),
        file_number_(owner.files_read_),
        directory_(directory_of(name)),
        depth_(depth) {
    package_ = has_extension(name, ".sty") || has_extension(name, ".cls");
    at_letter_ = package_;
    preamble_ = package_ || preamble;
    codes_ = definition_codes(at_letter_);
    file_lexer_ = std::make_unique<Lexer>(file, nullptr, codes_);
  }

  void read() {
    for (Token token = next_token(); token.kind != TokenKind::kEnd; token = next_token()) {
      if (token.kind == TokenKind::kGroupBegin)
        ++depth_of_braces_;
      else if (token.kind == TokenKind::kGroupEnd)
        --depth_of_braces_;
      else if (token.kind == TokenKind::kControlWord)
        control_word(std::string_view(token.bytes + 1, token.length - 1));
    }
  }

  /// True once a \begin{document} outside braces was read.
  bool begins_document() const { return begins_document_; }

 private:
  using Definition = TexDefinitions::Definition;
  using Parameter = TexDefinitions::Parameter;
  using Kind = Definition::Kind;

  // The classes the text is read by: escape, comment and braces; '@' a letter of
  // control words when `at_letter`; every other byte ignored.
  static Catcodes definition_codes(bool at_letter) {
    Catcodes codes = Catcodes::plain();
    for (int c = 0; c < 256; ++c) {
      const unsigned char byte = static_cast<unsigned char>(c);
      codes.set_letter(byte, false);
      codes.set(byte, CharClass::kIgnored);
    }
    codes.set('\\', CharClass::kEscape);
    codes.set('%', CharClass::kComment);
    codes.set('{', CharClass::kGroupBegin);
    codes.set('}', CharClass::kGroupEnd);
    codes.set_ascii_names(true);
    codes.set_at_letter(at_letter);
    return codes;
  }

  // A stretch of bytes read again, with the lexer that reads it.
  // Once read, it is kept for the next stretch: its lexer's tables take time to make.
  struct Rereading {
    explicit Rereading(const Catcodes& codes) : lexer(in, nullptr, codes) {}
    InFile in;
    Lexer lexer;
  };

  // The lexer that reads on: that of the last stretch put back that still holds
  // bytes, else the file's. It reads with '@' as a letter or not as the reading
  // stands now.
  Lexer& lexer() {
    while (!rereadings_.empty() && rereadings_.back()->lexer.peek_byte() < 0) drop_rereading();
    Lexer& current = rereadings_.empty() ? *file_lexer_ : rereadings_.back()->lexer;
    if (current.codes().at_letter() != at_letter_) current.set_codes(codes_);
    return current;
  }

  Token next_token() {
    for (;;) {
      const Token token = lexer().next();
      if (token.kind != TokenKind::kEnd || rereadings_.empty()) return token;
      drop_rereading();  // nothing but ignored bytes was left in it
    }
  }
  int peek() { return lexer().peek_byte(); }
  int take() { return lexer().take_byte(); }
  // Takes the next byte, adding it to `bytes`; false at the end of the input.
  bool take_into(std::string& bytes) {
    const int c = take();
    if (c < 0) return false;
    bytes += static_cast<char>(c);
    return true;
  }

  // Puts `bytes` before the rest of the input, to be read again. Pieces that the input
  // buffer holds each end with a line feed where one lies in them, so that no token
  // runs on from one into the next.
  void read_again(std::string_view bytes) {
    std::vector<std::string_view> pieces;
    while (!bytes.empty()) {
      std::size_t length = bytes.size();
      if (length > kPiece) {
        const std::size_t line_end = bytes.rfind('\n', kPiece - 1);
        length = line_end == std::string_view::npos ? kPiece : line_end + 1;
      }
      pieces.push_back(bytes.substr(0, length));
      bytes.remove_prefix(length);
    }
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
      if (spare_.empty()) spare_.push_back(std::make_unique<Rereading>(codes_));
      rereadings_.push_back(std::move(spare_.back()));
      spare_.pop_back();
      Rereading& rereading = *rereadings_.back();
      rereading.in.open_bytes(piece->data(), piece->size());
      rereading.lexer.restart();
    }
  }

  void drop_rereading() {
    spare_.push_back(std::move(rereadings_.back()));
    rereadings_.pop_back();
  }

  void set_at_letter(bool letter) {
    at_letter_ = letter;
    codes_.set_at_letter(letter);
  }

  // A byte of a control word's name.
  bool is_name_byte(int c) const { return is_ascii_letter(c) || (c == '@' && at_letter_); }

  // True when the bytes next are `bytes`; none is taken.
  bool follows(std::string_view bytes) {
    if (peek() < 0) return false;
    const char* ahead;
    return lexer().look_ahead(ahead, bytes.size()) == bytes.size() &&
           std::string_view(ahead, bytes.size()) == bytes;
  }

  // Up to and past the line feed that ends the comment at the reading point (or to
  // the end of the input), adding the bytes to `bytes` when given.
  void skip_comment(std::string* bytes = nullptr) {
    for (int c = take(); c >= 0; c = take()) {
      if (bytes) *bytes += static_cast<char>(c);
      if (c == '\n') return;
    }
  }

  std::string take_name() {
    std::string name;
    while (is_name_byte(peek())) name += static_cast<char>(take());
    return name;
  }

  void skip_space() {
    for (int c = peek(); c >= 0; c = peek()) {
      if (is_white(c))
        take();
      else if (c == '%')
        skip_comment();
      else
        break;
    }
  }

  // A {...} group at the reading point: its contents, braces balanced, a backslash
  // hiding the byte after it, comments passed over. False when there is none.
  bool take_group(std::string& contents) { return take_enclosed('{', '}', contents); }

  // A [...] at the reading point, braces inside it balanced.
  bool take_bracket(std::string& contents) { return take_enclosed('[', ']', contents); }

  // What lies between `open` at the reading point and the `close` outside braces that
  // ends it; a backslash hides the byte after it, and inside a group comments are
  // passed over. Unbalanced (or longer than any definition), it is none, and reading
  // goes on inside it: its bytes are read again.
  bool take_enclosed(char open, char close, std::string& contents) {
    skip_space();
    if (peek() != static_cast<unsigned char>(open)) return false;
    take();
    contents.clear();
    long braces = 0;
    for (int c = peek(); c >= 0; c = peek()) {
      if (c == '\\') {
        take_into(contents);
        take_into(contents);
        continue;
      }
      if (c == '%' && open == '{') {
        skip_comment(&contents);
        continue;
      }
      take();
      if (c == close && braces == 0) return true;
      contents += static_cast<char>(c);
      if (c == '{') ++braces;
      if (c == '}' && braces > 0) --braces;
      if (contents.size() > kMaxGroup) break;
    }
    read_again(contents);
    return false;
  }

  bool take_star() {
    skip_space();
    if (peek() != '*') return false;
    take();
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
               return is_name_byte(static_cast<unsigned char>(c));
             });
    }
    if (peek() != '\\') return false;
    return take_control_sequence_name(name);
  }

  void add(Definition definition) {
    definition.at_letter = at_letter_;
    definition.file = file_number_;
    note_theorem_maker(definition);
    owner_.definitions_.push_back(std::move(definition));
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
    add_environment({Kind::kTheorem, trimmed(group), {}, false, {}});
  }

  // Continues reading inside a body that was just taken, so that what it holds
  // (definitions made when it runs, category codes it sets) is seen too.
  void read_inside(const std::string& body) {
    read_again(body + '}');
    ++depth_of_braces_;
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

  // The control word `name` (valid up to the next read): what it defines or loads.
  void control_word(std::string_view name) {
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
        return set_at_letter(true);
      case Action::kMakeAtOther:
        return set_at_letter(package_);
      case Action::kBegin:
        if (!begins_plain_environment()) begin();
        return;
      case Action::kVerb:
        return skip_verb();
      case Action::kDocumentClass:
        if (depth_of_braces_ == 0 && !package_) load_packages(".cls", (preamble_ = true));
        return;
      case Action::kUsePackage: return load_packages(".sty", preamble_);
      case Action::kLoadClass: return load_packages(".cls", true);
      case Action::kInput: return load_input(true);
      case Action::kInclude: return load_input(false);
      case Action::kNone: return;
    }
  }

  // \newcommand*{\name}[count][default]{body}
  void latex_command() {
    take_star();
    Definition definition{Kind::kCommand, {}, {}, false, {}};
    if (!take_command_name(definition.name)) return;
    definition.parameters = latex_parameters();
    if (!take_group(definition.body)) return;
    definition.declares_parameters = !definition.parameters.empty();
    read_inside(definition.body);
    add(std::move(definition));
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
    for (int n = 1; n <= count; ++n) parameters.push_back({n == 1 && optional ? 'o' : 'm', n, {}});
    return parameters;
  }

  // The argument specification of \NewDocumentCommand: m, o, O{...}, s, t<c>, r<x><y>,
  // R<x><y>{...}, d<x><y>, D<x><y>{...}, v; the rest is passed over, numbered.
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
          parameters.push_back({'m', ++number, {}});
          break;
        case 'o':
          parameters.push_back({'o', ++number, {}});
          break;
        case 'O':
          parameters.push_back({'o', ++number, {}});
          skip_group();
          break;
        case 's':
          parameters.push_back({'*', ++number, {}});
          break;
        case 't':
          if (token() == "*")
            parameters.push_back({'*', ++number, {}});
          else
            ++number;
          break;
        case 'v':
          parameters.push_back({'v', ++number, {}});
          break;
        case 'r':
        case 'R': {
          std::string open = token(), close = token();
          if (kind == 'R') skip_group();
          parameters.push_back({'l', 0, open});
          parameters.push_back({'d', ++number, close});
          break;
        }
        case 'd':
        case 'D': {
          std::string open = token(), close = token();
          if (kind == 'D') skip_group();
          if (open == "[" && close == "]") parameters.push_back({'o', number + 1, {}});
          ++number;
          break;
        }
        case 'e':
        case 'E':
          skip_group();
          if (kind == 'E') skip_group();
          ++number;
          break;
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
    if (!take_group(definition.body)) return;
    definition.parameters = document_parameters(spec);
    definition.declares_parameters = !definition.parameters.empty();
    read_inside(definition.body);
    add(std::move(definition));
  }

  // The parameter text of \def up to the body's brace: #1 to #9, the bytes before the
  // first parameter (which must follow the command literally) and the delimiters of
  // each. False for the parameter text of a definition nested in another ("##1").
  bool parameter_text(std::vector<Parameter>& parameters) {
    std::string bytes;
    int number = 0;
    auto close = [&] {
      if (bytes.empty()) {
        if (number > 0) parameters.push_back({'m', number, {}});
      } else if (number == 0) {
        parameters.push_back({'l', 0, bytes});
      } else {
        parameters.push_back({'d', number, bytes});
      }
      bytes.clear();
    };
    for (int c = peek(); c >= 0 && c != '{'; c = peek()) {
      if (c == '%') {
        skip_comment();
        continue;
      }
      take();
      if (c == '#') {
        // A '#' that is no parameter is left to the reading of text, which passes
        // over it as over any other byte.
        const int digit = peek();
        if (digit == '{') continue;  // "#{": the last parameter runs to the body's brace
        if (digit < '1' || digit > '9') return false;
        close();
        number = digit - '0';
        take();
      } else if (c == '\\') {
        bytes += '\\';
        if (is_name_byte(peek())) {
          bytes += take_name();
          while (is_blank(peek())) take();
        } else {
          take_into(bytes);
        }
      } else if (c != '\n') {
        bytes += static_cast<char>(c);
      }
    }
    close();
    return true;
  }

  // The name of the control sequence whose backslash is next: a control word's
  // letters or a control symbol's byte; false at the end of the text.
  bool take_control_sequence_name(std::string& name) {
    take();
    name.clear();
    if (is_name_byte(peek())) {
      name = take_name();
      return true;
    }
    return take_into(name);
  }

  // \def\name<parameter text>{body}, and \def" for an active character.
  void tex_definition() {
    Definition definition{Kind::kCommand, {}, {}, false, {}};
    if (peek() == '\\') {
      if (!take_control_sequence_name(definition.name)) return;
    } else if (peek() >= 0 && (owner_.active_.count(static_cast<unsigned char>(peek())) ||
                               peek() == '~')) {
      definition.kind = Kind::kActiveCharacter;
      take_into(definition.name);
    } else {
      return;
    }
    if (definition.kind == Kind::kCommand && definition.name.size() > 1)
      while (is_blank(peek())) take();  // TeX drops them after a control word
    if (!parameter_text(definition.parameters)) return;
    if (!take_group(definition.body)) return;
    definition.declares_parameters = !definition.parameters.empty();
    read_inside(definition.body);
    add(std::move(definition));
  }

  // \let\a\b, \let\a=\b, \let"=\b
  void let() {
    skip_space();
    Definition definition{Kind::kAlias, {}, {}, true, {}};
    if (peek() == '\\') {
      take_control_sequence_name(definition.name);
    } else if (peek() >= 0 && !is_white(peek())) {
      definition.name = "\x01";  // marks an active character: its byte follows
      take_into(definition.name);
    }
    if (definition.name.empty()) return;
    while (is_blank(peek())) take();
    if (peek() == '=') take();
    while (is_blank(peek())) take();
    if (peek() != '\\') return;
    take();
    if (!is_name_byte(peek())) return;
    definition.body = take_name();
    add(std::move(definition));
  }

  // \newenvironment{name}[count][default]{begin}{end}
  void latex_environment() {
    take_star();
    Definition definition{Kind::kEnvironment, {}, {}, false, {}};
    if (!take_group(definition.name)) return;
    definition.name = trimmed(definition.name);
    definition.parameters = latex_parameters();
    if (!take_group(definition.body)) return;
    read_inside(definition.body);
    add_environment(std::move(definition));
  }

  // \NewDocumentEnvironment{name}{spec}{begin}{end}
  void document_environment() {
    Definition definition{Kind::kEnvironment, {}, {}, false, {}};
    std::string spec;
    if (!take_group(definition.name) || !take_group(spec)) return;
    definition.name = trimmed(definition.name);
    if (!take_group(definition.body)) return;
    definition.parameters = document_parameters(spec);
    read_inside(definition.body);
    add_environment(std::move(definition));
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
    add_environment({Kind::kTheorem, trimmed(name), {}, false, {}});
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

  // \catcode`\"=13, \catcode`"=\active, \catcode34=13: " becomes active.
  void catcode() {
    skip_space();
    int byte = -1;
    if (peek() == '`') {
      take();
      if (peek() == '\\') take();
      byte = take();
    } else {
      int value = 0;
      bool digits = false;
      while (is_digit(peek()) && value < 256) {
        value = value * 10 + (take() - '0');
        digits = true;
      }
      if (digits && value < 256) byte = value;
    }
    if (byte < 0) return;
    while (peek() == ' ' || peek() == '=') take();
    if (follows("13") || follows("\\active"))
      owner_.active_.insert(static_cast<unsigned char>(byte));
  }

  // \begin{document} ends the preamble; a verbatim environment is passed over, since
  // the definitions it shows are examples.
  // Any other environment's name is read again as text (the blanks and comments
  // before it, which that reading passes over, need not be).
  void begin() {
    std::string group;
    if (!take_group(group)) return;
    const std::string name = trimmed(group);
    if (name == "document" && depth_of_braces_ == 0) {
      preamble_ = package_;
      begins_document_ = true;
    } else if (is_verbatim_environment(name)) {
      skip_past("\\end{" + name + "}");
    } else {
      read_again('{' + group + '}');
    }
  }

  // True when {name} follows directly and names an environment that neither ends
  // the preamble nor is verbatim: \begin passes it over as text, which reads the
  // name's group as any other. Only a name of up to 64 bytes without blanks or
  // special bytes is looked at.
  bool begins_plain_environment() {
    if (peek() != '{') return false;
    const char* bytes;
    const std::size_t count = lexer().look_ahead(bytes, 66);
    std::size_t close = 1;
    while (close < count && close < 65 && !is_white(static_cast<unsigned char>(bytes[close])) &&
           bytes[close] != '}' && bytes[close] != '{' && bytes[close] != '\\' &&
           bytes[close] != '%')
      ++close;
    if (close == count || bytes[close] != '}') return false;
    const std::string_view environment(bytes + 1, close - 1);
    return environment != "document" && !is_verbatim_environment(environment);
  }

  bool is_verbatim_environment(std::string_view name) const {
    return built_in_rules().environment(name).body == EnvironmentBody::kVerbatim ||
           owner_.verbatim_environments_.count(name);
  }

  // Up to and past `end`, or to the end of the file.
  void skip_past(const std::string& end) {
    if (end.size() > kLongestDelimiter) return skip_past_long(end);
    while (peek() >= 0)
      if (!(lexer().take_until(end).flags & Token::kUnterminated)) return;
  }

  // skip_past() for an end longer than the lexer looks for: the bytes read are kept
  // in a window of at most twice its length.
  void skip_past_long(const std::string& end) {
    std::string window;
    while (take_into(window)) {
      if (window.back() == end.back() && window.size() >= end.size() &&
          window.compare(window.size() - end.size(), end.size(), end) == 0)
        return;
      if (window.size() == 2 * end.size()) window.erase(0, end.size());
    }
  }

  // \verb|...|: to the delimiter's next occurrence on the line.
  void skip_verb() {
    if (peek() == '*') take();
    const int delimiter = peek();
    if (delimiter < 0 || is_white(delimiter)) return;
    take();
    while (peek() >= 0 && peek() != delimiter && peek() != '\n') take();
    if (peek() == delimiter) take();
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
    };
    for (const auto& [loaded, byte] : kShortVerbatim)
      if (file == loaded) owner_.short_verbatim_.insert(byte);
  }

  // \input{name}, \input name, \include{name}: name.tex, or name as it stands.
  void load_input(bool bare_allowed) {
    std::string name;
    skip_space();
    if (peek() == '{') {
      if (!take_group(name)) return;
    } else if (bare_allowed) {
      for (int c = peek(); c >= 0 && !is_white(c) && c != '\\' && c != '}' && c != '%'; c = peek())
        take_into(name);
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

  static constexpr std::size_t kMaxGroup = 1 << 20;  // a longer "body" is no definition
  static constexpr std::size_t kPiece = 64 * 1024;  // bytes that an input buffer holds
  static constexpr std::size_t kLongestDelimiter = 255;  // that take_until() looks for

  TexDefinitions& owner_;
  const std::size_t file_number_;  // of the files read, counted from 1
  const std::string directory_;
  const int depth_;
  Catcodes codes_;
  std::unique_ptr<Lexer> file_lexer_;
  std::vector<std::unique_ptr<Rereading>> rereadings_;  // the last is read first
  std::vector<std::unique_ptr<Rereading>> spare_;
  bool package_ = false;    // a .sty or .cls: all preamble, '@' a letter
  bool at_letter_ = false;
  bool preamble_ = false;   // loads from here are loads from a preamble
  bool begins_document_ = false;  // \begin{document} was read outside braces
  long depth_of_braces_ = 0;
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

bool is_math_only_name(std::string_view name) {
  return std::find(std::begin(kMathOnly), std::end(kMathOnly), name) != std::end(kMathOnly);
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
  // feed where one lies in it: no token of note goes on past a line feed.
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
      add_tokens_of(rest.substr(0, length), lexers_[at_letter], tokens, depth);
      rest.remove_prefix(length);
    }
    return tokens;
  }

 private:
  // Adds to `tokens` what `lexer` finds in `bytes`, with `depth` the braces open
  // before them.
  void add_tokens_of(std::string_view bytes, Lexer& lexer, BodyTokens& tokens, long& depth) {
    if (!in_.open_bytes(bytes.data(), bytes.size())) return;
    lexer.restart();
    for (Token token = lexer.next(); token.kind != TokenKind::kEnd; token = lexer.next()) {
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
  }

  InFile in_;
  Lexer lexers_[2];  // '@' no letter, and a letter
};

// How each parameter of a body is used, from a scan of the body as text.
class ParameterUses : public ParameterSink {
 public:
  static constexpr unsigned kText = 1, kTitle = 2, kOther = 4;
  void parameter(int number, ParameterUse use) override {
    uses_[number] |= use == ParameterUse::kText ? kText : use == ParameterUse::kTitle ? kTitle
                                                                                   : kOther;
  }
  void all_other() {
    for (unsigned& use : uses_) use = kOther;
  }
  unsigned of(int number) const { return number >= 1 && number <= 9 ? uses_[number] : 0; }

 private:
  unsigned uses_[10] = {};
};

// The rule that inference gave a definition, kept to tell when a round changes it.
struct InferredRule {
  enum class Of { kNothingYet, kKept, kCommand, kEnvironment };
  Of of = Of::kNothingYet;  // kKept: the definition leaves the rule as it is
  CommandAction action = CommandAction::kArguments;
  EnvironmentBody body = EnvironmentBody::kText;
  ArgumentList arguments;

  static InferredRule kept() { return {Of::kKept, {}, {}, {}}; }
  static InferredRule command(CommandAction action, ArgumentList arguments) {
    return {Of::kCommand, action, {}, std::move(arguments)};
  }
  static InferredRule environment(EnvironmentBody body, ArgumentList arguments) {
    return {Of::kEnvironment, {}, body, std::move(arguments)};
  }
  bool operator==(const InferredRule& other) const {
    return of == other.of && action == other.action && body == other.body &&
           arguments == other.arguments;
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
          if (parameter.kind == 'd' && parameter.bytes.size() > 1 && parameter.bytes[0] == '\\')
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
        case '*':
          arguments.push_back({K::kStar, {}});
          break;
        case 'v':
          arguments.push_back({K::kVerbatim, {}});
          break;
        case 'l':
        case 'd':
          if (!parameter.bytes.empty())
            arguments.push_back({parameter.kind == 'l' ? K::kLiteral : K::kUntil, parameter.bytes});
          break;
        case 'o':
          arguments.push_back({kind_for(uses.of(parameter.number), K::kOptionalText,
                                        K::kOptionalTitle, K::kOptionalName), {}});
          break;
        default:
          arguments.push_back(
              {kind_for(uses.of(parameter.number), K::kText, K::kTitle, K::kName), {}});
      }
    }
    return arguments;
  }

  // A macro without parameters that ends by calling another command takes what that
  // command takes: \newcommand\foo{\@ifstar\foo@s\foo@n}.
  ArgumentList tail_arguments(const Definition& definition) const {
    using K = ArgumentKind;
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
  // picture environment it begins, or of \[, \( or $$.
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
      if (name == "begin") {
        const std::size_t open = code.find('{', end);
        const std::size_t close = code.find('}', end);
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        name = trimmed(std::string_view(code).substr(open + 1, close - open - 1));
      }
      if (name == "VerbatimEnvironment") return EnvironmentBody::kVerbatim;
      if (name.empty() || name == definition.name) continue;
      const EnvironmentBody body = rules_.environment(name).body;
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
        rule = InferredRule::kept();
        if (applied_[i] != rule && verbatim_making_.count(key_of(definition)))
          rules_.add_verbatim_character(static_cast<unsigned char>(definition.name[0]));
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
    ArgumentList arguments = definition.declares_parameters
                                 ? arguments_of(definition, uses_in(definition))
                                 : tail_arguments(definition);
    if (definition.declares_parameters && may_read_on(definition))
      arguments.push_back({ArgumentKind::kAnyTitles, {}});
    InferredRule rule = InferredRule::command(CommandAction::kArguments, std::move(arguments));
    if (rule != applied_[&definition - definitions_.data()])
      rules_.define_command(definition.name, rule.action, rule.arguments,
                            definition.declares_parameters);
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
    if (rule != applied_[&definition - definitions_.data()])
      rules_.define_command(definition.name, rule.action, rule.arguments, false);
    return rule;
  }

  InferredRule environment_rule(const Definition& definition) {
    InferredRule rule =
        InferredRule::environment(body_opened(definition), arguments_of(definition, uses_in(definition)));
    if (rule != applied_[&definition - definitions_.data()]) set_environment(definition.name, rule);
    return rule;
  }

  void set_environment(const std::string& name, const InferredRule& rule) {
    rules_.define_environment(name, rule.body, rule.arguments);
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
  // The tie is active in every format already, and means a blank.
  for (unsigned char byte : active_)
    if (byte != '~' && !is_white(byte) && byte != '\\' && byte != '{' && byte != '}' && byte != '%')
      rules.add_active_character(byte);
  if (opmac_) rules.add_opmac_rules();
  RuleInference(definitions_, rules).run();
}
