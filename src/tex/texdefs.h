// The author's own macros under -l, read from their definitions.
//
// Before any file is scanned, the run reads the definitions of each of its TeX files
// and of the local files they load (\usepackage, \RequirePackage, \documentclass,
// \LoadClass, \input, \include of a .sty, .cls or .tex file that lies in the
// directory of the file naming it, or below it). Each definition gives its command
// or environment a rule, inferred from where the body puts each parameter, by
// scanning the body as text:
//   - a parameter used only as typeset text is text, marked in place;
//   - one used as a title, or as typeset text and also otherwise (a key, an index
//     entry), is a title: listed, and marked behind the call;
//   - one never typeset (a key, a name, code, math, a URL, unused) is no text.
// A body made of math alone makes every parameter no text. A parameter delimited by
// bytes is no text unless the body typesets it: then it is a title. A macro that
// takes no parameters but ends by calling another takes the arguments that one
// takes, less those the body already gives it ({...} groups behind the call); one
// whose body ends in a verbatim command and its delimiter (\leavevmode\verb|) reads
// verbatim text up to that byte. Control words, control symbols (\def\<#1>), active
// characters (\def<#1> where < is active) and names made with \csname
// (\expandafter\def\csname my@key\endcsname) are defined alike. A macro
// whose body makes the special characters ordinary (\dospecials, \@sanitize, the
// category code of '\', '{' or '%' set to other), itself or through the macros it
// calls, is verbatim-making: an active character defined with it reads verbatim text
// up to its next occurrence, and \begX (or \X when \endX is known) up to \endX.
// Environments get the body of what their begin code opens (by \begin, or by name
// through \csname): math, verbatim, a picture, or text, and one whose body xparse
// hands over as an argument (b) has no text unless the code typesets it; a theorem
// kind (\newtheorem, or a call of a macro that runs \newtheorem{#k}) has a text body
// and an optional title. \catcode`\@=11 and =12 do what \makeatletter and
// \makeatother do. Definitions count in
// every file of the run, whatever their order. A later definition of a name
// replaces an earlier one of the same file; a macro defined with parameters keeps
// them against one without, and the first file that defines it with parameters
// wins over later files (which more often show a definition as an example than
// make it anew).
// Of the macro files in TeX's own tree, which are not read, three are known by name:
// the classes ltxguide and ltxdoc, which make |...| verbatim, and OPmac (\input opmac).
//
// The reading of each file is the definitions reader's (defreader.h); the inference
// of rules is here.
//
// Nothing here writes a file or ends the run but for want of memory (std::bad_alloc,
// which the caller turns into its message).
#ifndef ZORVEN_TEXDEFS_H_
#define ZORVEN_TEXDEFS_H_

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tex/texrules.h"

class TexDefinitions {
 public:
  /// Reads the definitions of the TeX file `name` and of the local files it loads. A
  /// file that cannot be opened or read is passed over: scanning it reports that.
  void read_file(const std::string& name);

  /// Adds to `rules` the rules that the definitions read give their commands and
  /// environments (a rules file loaded afterwards still replaces them).
  void add_rules(TexRules& rules) const;

  /// How much of the file `name` is preamble. A file loaded from the preamble of a
  /// file read, or from a package or class, is all preamble (kWhole), unless it holds
  /// a \begin{document} outside braces itself: then its text before that is
  /// (kUpToDocument), as a body file read by the last line of a preamble is. Any
  /// other file has none but what it opens with \documentclass (kNone).
  enum class Preamble { kNone, kWhole, kUpToDocument };
  Preamble preamble_of(const char* name) const;

  /// True when a file read prints the file `name` verbatim (\verbatiminput, \lstinputlisting,
  /// \inputminted, \VerbatimInput): a mark in it would be printed.
  bool listed_verbatim(const char* name) const;

  /// True when a definition read makes the command `name` (without its backslash)
  /// end in \ignorespaces: what follows a call of it loses its leading spaces.
  bool ignores_spaces_after(std::string_view name) const;

  // One parameter as a definition declares it: a mandatory or optional argument, a
  // star, bytes that must follow literally, or an argument delimited by bytes.
  // What a macro declares it reads, in the order it declares it.
  enum class ParameterKind {
    kMandatory,  // #n, {...}
    kOptional,   // [...]
    kStar,       // an optional star
    kLiteral,    // bytes that must follow the call (no #number)
    kDelimited,  // #n up to the bytes that follow it
    kVerbatim,   // a verbatim argument
    kMaybe,      // bytes that may follow (xparse's t+)
    kOptionalUntil,  // an optional argument between the two bytes of `bytes` (d())
    kEmbellishments,  // each byte of `bytes` may follow, with an argument (e{_^});
                      // `number` is that of the first
    kBody,       // an environment's body as an argument (xparse's b)
  };
  struct Parameter {
    ParameterKind kind;
    int number;          // its #number; 0 for kLiteral
    std::string bytes;   // kLiteral, kDelimited and the kinds below them: the bytes
    bool operator==(const Parameter& other) const {
      return kind == other.kind && number == other.number && bytes == other.bytes;
    }
  };

  struct Definition {
    enum class Kind {
      kCommand,              // \newcommand, \def and their kin
      kEnvironment,          // \newenvironment and its kin: body is the begin code
      kTheorem,              // \newtheorem: a text body with an optional title
      kMathOperator,         // \DeclareMathOperator: used in math only
      kVerbatimEnvironment,  // \DefineVerbatimEnvironment, \lstnewenvironment
      kAlias,                // \let: `body` is the command it is let to
      kActiveCharacter,      // \def" with " made active: `name` is the byte
    };
    Kind kind;
    std::string name;
    std::vector<Parameter> parameters;
    bool declares_parameters = false;
    std::string body;
    bool at_letter = false;  // '@' was a letter where it was defined
    bool group_local = false;  // kActiveCharacter: made active only inside braces
    std::size_t file = 0;    // which file read holds it, counted from 1

    bool operator==(const Definition& other) const {
      return kind == other.kind && name == other.name && parameters == other.parameters &&
             declares_parameters == other.declares_parameters && body == other.body &&
             at_letter == other.at_letter && group_local == other.group_local &&
             file == other.file;
    }
  };

 private:
  using FileId = std::pair<dev_t, ino_t>;
  friend class DefinitionReader;

  void read(const std::string& name, bool preamble, int depth);

  std::vector<Definition> definitions_;
  // Of each name (in the namespace of its kind), its last definition in definitions_.
  std::unordered_map<std::string, std::size_t> last_of_name_;
  std::set<FileId> read_;
  std::set<FileId> preamble_files_;
  std::set<FileId> documents_begun_;  // files that hold \begin{document} outside braces
  std::set<FileId> verbatim_files_;   // files that a file read prints verbatim
  std::set<unsigned char> active_;  // bytes made active characters
  std::set<unsigned char> active_outside_groups_;  // of them, those made so outside braces
  std::set<unsigned char> short_verbatim_;  // bytes that a class loaded makes verbatim
  std::map<std::string, int, std::less<>> theorem_makers_;  // macro -> its argument naming a theorem kind
  // A bit for each pair of bytes that begins a theorem maker's name (a name of one
  // byte: that byte and any other).
  std::array<std::uint64_t, 256 * 256 / 64> theorem_maker_starts_{};
  std::set<std::string, std::less<>> verbatim_environments_;  // defined by the files read so far
  std::size_t files_read_ = 0;
  bool opmac_ = false;  // a file reads the OPmac macros
};

/// The definitions of this run under -l; absent without it.
extern TexDefinitions* tex_definitions;

#endif  // ZORVEN_TEXDEFS_H_
