#include "tex/texdefs.h"

#include "tex/defreader.h"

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

}  // namespace

TexDefinitions* tex_definitions = nullptr;

void TexDefinitions::read_file(const std::string& name) { read(name, false, 0); }

void TexDefinitions::read(const std::string& name, bool preamble, int depth) {
  FileId id;
  if (depth > kMaxLoadDepth || !definitions_file_id(name.c_str(), id)) return;
  if (preamble && depth > 0) preamble_files_.insert(id);
  if (!read_.insert(id).second || files_read_ >= kMaxFiles) return;
  ++files_read_;
  struct stat info;
  if (::stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  InFile file;
  if (!file.open(name.c_str())) return;
  if (read_definitions(*this, name, file, preamble, depth)) documents_begun_.insert(id);
}

TexDefinitions::Preamble TexDefinitions::preamble_of(const char* name) const {
  FileId id;
  if (!definitions_file_id(name, id) || preamble_files_.count(id) == 0) return Preamble::kNone;
  return documents_begun_.count(id) ? Preamble::kUpToDocument : Preamble::kWhole;
}

bool TexDefinitions::listed_verbatim(const char* name) const {
  FileId id;
  return definitions_file_id(name, id) && verbatim_files_.count(id) > 0;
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
