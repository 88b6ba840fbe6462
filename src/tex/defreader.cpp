#include "tex/defreader.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "charclass.h"
#include "tex/lexer.h"
#include "tex/texbuiltins.h"
#include "textstream.h"

bool definitions_file_id(const char* name, std::pair<dev_t, ino_t>& id) {
  struct stat info;
  if (::stat(name, &info) != 0) return false;
  id = {info.st_dev, info.st_ino};
  return true;
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && is_white(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && is_white(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return std::string(text);
}

namespace {

using ParameterKind = TexDefinitions::ParameterKind;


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

// Reads one file's definitions: the interpreter of the control words that define
// or load, over the tokens of the lexer (see defreader.h).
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
        file_(file),
        lexer_(file, nullptr, Catcodes::definitions(at_letter_)) {}

  // The file's tokens come from the lexer, which passes over all but the control
  // words that may define or load, counting braces. From such a control word on,
  // its arguments are read from the bytes behind it, held in `text_` a line at a
  // time; what the definition leaves of them is lexed again from the reading point.
  void read() {
    for (;;) {
      follow_at_letter(lexer_);
      const Token word = next_of_interest(lexer_);
      if (word.kind == TokenKind::kEnd) return;
      text_.assign(word.bytes, word.length);  // before the lexer reads on
      const char* const origin = word.bytes + word.length == lexer_.here() ? word.bytes : nullptr;
      const std::uint64_t mark = file_.fill_mark();
      if (begins_plain_environment()) continue;
      i_ = text_.size();
      erased_ = 0;
      input_ended_ = false;
      take_open_bodies(origin, mark);
      control_word(1);
      // What the definition leaves of the held bytes is read again by the lexer
      // where they still lie in the input's buffer, else from the held bytes.
      if (i_ >= text_.size()) continue;
      if (origin && file_.fill_mark() == mark && lexer_.rewind_to(origin + erased_ + i_)) {
        leave_open_bodies(origin, mark);
        continue;
      }
      read_held();
    }
  }

  // The bodies being read when the lexer is sent back into the held bytes are read
  // on by the lexer: where they end in the input's buffer is kept for the next
  // definition, which holds the bytes from `origin` (null when they lie in no
  // buffer) with the buffer filled at `mark`. Bodies end within the bytes held when
  // they are taken, so a new fill of the buffer leaves none of them open; when the
  // lexer is not sent back, the held reading goes on to their ends.
  void take_open_bodies(const char* origin, std::uint64_t mark) {
    body_ends_.clear();
    if (origin && mark == open_bodies_mark_)
      for (const char* end : open_bodies_)
        if (end >= origin) body_ends_.push_back(static_cast<std::size_t>(end - origin));
    open_bodies_.clear();
  }
  void leave_open_bodies(const char* origin, std::uint64_t mark) {
    for (std::size_t end : body_ends_)
      if (end >= erased_ + i_) open_bodies_.push_back(origin + end);
    open_bodies_mark_ = mark;
  }

  /// True once a \begin{document} outside braces was read.
  bool begins_document() const { return begins_document_; }

 private:
  using Definition = TexDefinitions::Definition;

  static bool is_package(const std::string& name) {
    return has_extension(name, ".sty") || has_extension(name, ".cls");
  }

  void follow_at_letter(Lexer& lexer) {
    if (lexer.codes().at_letter() != at_letter_) lexer.set_codes(Catcodes::definitions(at_letter_));
  }

  // The next control word of interest that `lexer` gives, or kEnd; the braces
  // before it are counted.
  Token next_of_interest(Lexer& lexer) {
    const auto starts = [this](char first, char second) ZORVEN_LEXER_INLINE_LAMBDA {
      return may_start_action(first, second) || may_start_theorem_maker(first, second);
    };
    const auto wanted = [this](const char* name, std::size_t length) ZORVEN_LEXER_INLINE_LAMBDA {
      return is_of_interest(name, length);
    };
    return lexer.next_control_word(starts, wanted, depth_of_braces_);
  }

  // True for the name of a control word that may define or load. Most are turned
  // away by their first two bytes, here or in the lexer, before their name is looked up.
  ZORVEN_LEXER_INLINE bool is_of_interest(const char* name, std::size_t length) const {
    const char second = length >= 2 ? name[1] : '\0';
    if (!may_start_action(name[0], second) && !may_start_theorem_maker(name[0], second)) return false;
    return is_action_or_maker(std::string_view(name, length));
  }
  bool is_action_or_maker(std::string_view name) const {
    return action_of(name) != Action::kNone ||
           owner_.theorem_makers_.find(name) != owner_.theorem_makers_.end();
  }

  // True when the held bytes are \begin and the lexer's next bytes {name}, naming an
  // environment that neither ends the preamble nor is verbatim: it is passed over as
  // text, its braces counted as the lexer reads them.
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
    bool in_comment = false;  // the last piece ended inside a comment
    while (i_ < text_.size()) {
      forget_read();
      if (!held_) held_ = std::make_unique<HeldLexer>(Catcodes::definitions(at_letter_));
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
      const Token word = next_of_interest(held_->lexer);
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
        note_theorem_maker_start(definition.name);
        return;
      }
    }
  }

  void note_theorem_maker_start(const std::string& name) {
    if (name.empty()) return;
    for (int second = 0; second < 256; ++second) {
      if (name.size() >= 2 && second > 0) break;
      const unsigned pair = pair_of(name[0], name.size() >= 2 ? name[1] : static_cast<char>(second));
      owner_.theorem_maker_starts_[pair >> 6] |= std::uint64_t{1} << (pair & 63);
    }
  }

  ZORVEN_LEXER_INLINE bool may_start_theorem_maker(char first, char second) const {
    const unsigned pair = pair_of(first, second);
    return owner_.theorem_maker_starts_[pair >> 6] >> (pair & 63) & 1;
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
    if (definitions_file_id((directory_ + trimmed(name)).c_str(), id)) owner_.verbatim_files_.insert(id);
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
                                        // counted from the first byte held, innermost last
  std::vector<const char*> open_bodies_;  // see take_open_bodies()
  std::uint64_t open_bodies_mark_ = 0;
  bool package_ = false;    // a .sty or .cls: all preamble, '@' a letter
  bool at_letter_ = false;
  bool preamble_ = false;   // loads from here are loads from a preamble
  bool begins_document_ = false;  // \begin{document} was read outside braces
  long depth_of_braces_ = 0;
  bool input_ended_ = false;  // the held bytes reach the end of the input
  InFile& file_;
  Lexer lexer_;
  // A lexer of the held bytes, made when first needed.
  struct HeldLexer {
    explicit HeldLexer(const Catcodes& codes) : lexer(in, nullptr, codes) {}
    InFile in;
    Lexer lexer;
  };
  std::unique_ptr<HeldLexer> held_;
};

bool read_definitions(TexDefinitions& owner, const std::string& name, InFile& file, bool preamble,
                      int depth) {
  DefinitionReader reader(owner, name, file, preamble, depth);
  reader.read();
  return reader.begins_document();
}
