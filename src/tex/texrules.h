// What the TeX-aware scanner (switch -l) knows about commands and environments.
//
// A command rule says how the arguments after a control word are read: a list of
// typed arguments (argspec.h), read left to right, each of a kind that the scanner's
// advance_arguments() reads in one place. In the letters that describe them:
//   *  an optional star
//   o  an optional [...] argument that is no text (a key list, a position)
//   O  an optional [...] argument that is typeset text (\item's label)
//   t  an optional [...] argument that is a title (a theorem's name)
//   P  an optional (...) argument that is no text (\cmidrule(lr))
//   a  a {...} argument that is typeset text
//   A  a {...} argument that is typeset text even inside math (\intertext)
//   n  a {...} argument that is no text (a name, a key, a dimension, code)
//   T  a {...} argument that is a title: its words are listed, but their marks go
//      behind the command's last argument, never inside it
//   g  what a command without a known meaning takes: every [...] that follows is no
//      text, every {...} a title
//   N  what an environment without a known meaning takes: every [...] and {...}
//      that follows is no text
//   r  a {...} argument copied raw: no comments, no commands (a URL, an index entry)
//   v  a verbatim argument: {...} raw, or any delimiter byte up to its next
//      occurrence on the same line
//   c  a control sequence or a {...} group that names one (definitions)
//   p  the parameter text of \def: everything up to the next '{'
//   L  the two tokens of \let: a control sequence, an optional '=', one token
//   f  a file name: {...}, or everything up to the next white space
//   #  a TeX number: '=' and "hex, 'octal, `character, decimal digits or a register
//   x  the body of \tikz: a {...} group, or a path up to ';'
//   l  bytes that must follow literally (the delimiters before a macro's first
//      parameter)
//   d  an argument delimited by bytes: no text, read up to them with its braces
//      balanced
//   D  an argument delimited by one byte that is a title (\def\pkg|#1|{\textbf{#1}}):
//      its words are listed and marked behind the delimiter; with a delimiter of
//      more bytes, or of a byte that TeX reads otherwise, it is read as d
//   V  verbatim text up to the next occurrence of its one byte on the same line (a
//      macro whose body ends in \verb|)
//   q  the bytes, taken when they follow (xparse's t+)
//   u  an optional argument between two bytes, no text (xparse's d())
//   U  the same, a title (xparse's d() where the body typesets it), read as D
//   e  each byte of the bytes, when it follows, with a {...} or one-token argument of
//      no text (xparse's e{_^})
// A mandatory {...} argument of a command that is not built in, given as a control
// sequence without braces, is that one token, no text (\xx\texttt{table}: \texttt is
// the first argument); the built-in rules name more arguments than some calls give.
// A digit followed directly by a {...} argument is an argument of one token for
// every command (\multicolumn5{c}{...}).
// An optional [...] argument met where a mandatory one is expected is skipped as
// no text (a title's short form is a title). A control word without any rule reads
// "g"; if its name holds "index" it is taken for the author's index macro and reads
// "or", as \index does.
//
// An environment rule says what the body of \begin{name}...\end{name} is, and the
// arguments after \begin{name}, of the same kinds.
//
// The built-in rules cover LaTeX and plain TeX; they are the text of
// src/tex/builtin.rules, in the rule language of rulelang.h, parsed as the rules are
// made. A rules file (-rFILE) in the same language adds the author's own macros, one
// rule per line, among them the four rules of the first rules files:
//   arguments \NAME N     the next N {...} arguments of \NAME are no text
//   environment NAME      the body of environment NAME is no text
//   verbatim NAME         environment NAME is verbatim
//   title \NAME           \NAME takes a title, like \section
// A later rule for a name replaces an earlier one.
#ifndef ZORVEN_TEXRULES_H_
#define ZORVEN_TEXRULES_H_

#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tex/argspec.h"

struct RuleLine;
enum class RuleSection;

// What a control word does beyond reading its arguments.
enum class CommandAction {
  kArguments,       // only its arguments
  kTitle,           // a title command: marks of its words go behind its last argument
  kBegin,           // \begin{name}
  kEnd,             // \end{name}
  kDocumentClass,   // starts the preamble, which \begin{document} ends
  kEndOfDocument,   // \bye: nothing after it is typeset
  kMakeAtLetter,    // '@' becomes a letter of control words
  kMakeAtOther,     // '@' is no letter of control words again
  kMakeShortVerb,   // \MakeShortVerb{\c}: c delimits verbatim text from now on
  kDeleteShortVerb, // \DeleteShortVerb{\c}
  kCsName,          // \csname: a name up to \endcsname
  kBox,             // \hbox and its kin: the keywords "to" and "spread" follow
  kFont,            // \font\name=file at/scaled: the keywords "at" and "scaled" follow
  kMathOpen,        // \( or \[
  kMathClose,       // \) or \]
  kVerbatimTo,      // everything up to the bytes of its one kUntil argument is verbatim
                    // (\begtt ... \endtt)
  kFalseConditional,  // \iffalse: nothing up to its \fi is text
  kCatcode,         // \catcode`\c=n: what follows reads c by its new class
};

// What a command or an environment says of the words it holds, beyond whether they
// are text: they are emphasised (\emph, {\em ...}), it begins a section of the book
// (\chapter, \section), or they stand in a definition; or its raw argument is an
// entry of the author's index. The choice of the occurrences that matter (-d) and of
// the candidate terms (-t) reads these; a property holds for every word inside,
// however deep.
enum RuleProperty : unsigned char {
  kEmphasisProperty = 1,
  kSectioningProperty = 2,
  kDefinitionProperty = 4,
  kIndexEntryProperty = 8,
};

struct CommandRule {
  CommandAction action = CommandAction::kArguments;
  ArgumentList arguments = {};
  bool titles = false;    // some argument is a title: marks wait for the command's end
  bool built_in = false;  // one of the rules known without being told
  unsigned char properties = 0;  // RuleProperty bits; for a command that reads no
                                 // argument they hold for the rest of its group
};

enum class EnvironmentBody {
  kText,      // typeset text, the default
  kMath,      // math: no text
  kNoText,    // a picture or the author's own: no text
  kVerbatim,  // copied raw up to \end{name}
};

// An environment without a rule has a text body; the [...] and {...} right after its
// \begin are no text (a column specification, a key or a size would break with a
// mark inside it or behind it).
struct EnvironmentRule {
  EnvironmentBody body = EnvironmentBody::kText;
  ArgumentList arguments = {{ArgumentKind::kAnyNames, {}}};
  unsigned char properties = 0;  // RuleProperty bits of its body
};

class TexRules {
 public:
  /// The built-in rules, those of their [always] section; a bad line of them ends the
  /// run with the bad-rule message, as a rules file's would.
  TexRules();
  TexRules(const TexRules&) = delete;
  TexRules& operator=(const TexRules&) = delete;

  /// Adds the rules of the file `name`, in the rule language. Ends the run with "Can't
  /// open rules file" when it cannot be opened, and names the file and the line of
  /// the first bad rule.
  void load(const char* name);

  /// Sets the rule that a definition in the author's files gives the command `name`.
  /// A built-in rule stays when it does more than read arguments or a title, or when
  /// the definition declares no parameters of its own (`declares_parameters` false).
  /// `properties` are the RuleProperty bits that the definition gives it.
  void define_command(std::string_view name, CommandAction action, const ArgumentList& arguments,
                      bool declares_parameters, unsigned char properties = 0);
  /// Sets the rule that a definition in the author's files gives an environment.
  void define_environment(std::string_view name, EnvironmentBody body,
                          const ArgumentList& arguments, unsigned char properties = 0);
  /// Makes `c` a byte that reads verbatim text up to its next occurrence on the line.
  void add_verbatim_character(unsigned char c);
  /// The bytes made verbatim delimiters by definitions.
  const std::string& verbatim_characters() const { return verbatim_characters_; }
  /// Makes `c` an active character of the book's, whose meaning is not followed: like
  /// a command without a rule it takes the words of the brace arguments after it as
  /// text, marked behind them. A verbatim character stays one.
  void add_active_character(unsigned char c);
  const std::string& active_characters() const { return active_characters_; }
  /// Makes `c` an active character that a definition of the book's gives a meaning:
  /// it reads `arguments`, as a command would.
  void define_active_character(unsigned char c, const ArgumentList& arguments);
  /// The rule that a definition gives the active character `c`, or null.
  const CommandRule* active_rule(unsigned char c) const;
  /// Switches on the rules of the OPmac section, once a file of the run reads OPmac:
  /// they are set as a definition's would be (see define_command), and rules of that
  /// section read later hold at once.
  void add_opmac_rules();
  /// True when `name` has a rule of its own (built-in, defined or from a file).
  bool knows_command(std::string_view name) const { return find_command(name) != nullptr; }
  /// The rule of its own that `name` has, or null.
  const CommandRule* find_command(std::string_view name) const {
    auto found = commands_.find(name);
    return found == commands_.end() ? nullptr : &found->second;
  }

  /// The rule of the control word or symbol `name` (without its backslash); an
  /// unknown control word gets the default rule.
  const CommandRule& command(std::string_view name) const;
  /// The rule of the environment `name`; an unknown one has a text body.
  const EnvironmentRule& environment(std::string_view name) const;

 private:
  void set_command(std::string_view name, CommandAction action, const ArgumentList& arguments,
                   unsigned char properties = 0);
  void set_environment(std::string_view name, EnvironmentBody body, const ArgumentList& arguments,
                       unsigned char properties = 0);
  /// Adds the rule of one line of rules, in `section` (which a section line changes);
  /// null, or the reason the line is bad.
  const char* add_rule_line(std::string_view line, RuleSection& section, bool built_in);
  void add_command(std::string_view name, const RuleLine& rule, RuleSection section, bool built_in);
  /// `text` as it stands when it lies in the built-in rules' text, else a kept copy.
  std::string_view own(std::string_view text);
  std::string_view keep(std::string_view text);

  struct OpmacRule {
    std::string_view name;
    CommandAction action;
    ArgumentList arguments;
    unsigned char properties;
  };

  std::unordered_map<std::string_view, CommandRule> commands_;
  std::unordered_map<std::string_view, EnvironmentRule> environments_;
  std::deque<std::string> kept_;  // the names read from files
  std::string verbatim_characters_;
  std::string active_characters_;
  std::unordered_map<unsigned char, CommandRule> active_rules_;
  std::vector<OpmacRule> opmac_rules_;  // the rules of the OPmac section
  bool opmac_on_ = false;
};

/// What \index reads: [name] raw.
const ArgumentList& index_arguments();

/// The rules of this run under -l; absent without it.
extern TexRules* tex_rules;

#endif  // ZORVEN_TEXRULES_H_
