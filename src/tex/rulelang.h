// The rule language of -l: how the built-in rules and the author's rules file
// (-rFILE) say what each command's arguments and each environment's body are.
//
// One rule a line; blanks and tabs separate its parts:
//   \NAME ... (ACTION): ARGUMENTS    commands; the action and the arguments are optional
//   {NAME} ... (BODY): ARGUMENTS     environments; the body and the arguments too
//   [SECTION]                        the rules that follow hold in SECTION
// A command is a backslash with a control word (letters and '@') or with one other
// byte (\\, \( ...). A rule may name several commands, or several environments,
// which then get the same rule. The ACTION is what the command does beyond reading
// its arguments: title, begin, end, documentclass, end of document, makeatletter,
// makeatother, MakeShortVerb, DeleteShortVerb, csname, box, font, math open, math
// close, false conditional, catcode, or "verbatim to END" (the text up to the bytes END is
// verbatim; END holds no blank and no ')'). Without one the command only reads its
// arguments. The BODY of an environment is text (without one), math, no text or
// verbatim. Behind the action or the body, or in their place, and separated by
// commas, come the properties of the words inside (RuleProperty in texrules.h):
// emphasis, section (the command begins a section of the book), definition, index
// (its raw argument is an entry of the author's index); as in
// "\section (title, section): star title" or "{definition} (definition): [title]". The ARGUMENTS, read left to right (their letters of texrules.h in
// brackets):
//   star [*]   [name] [o]   [text] [O]   [title] [t]   (name) [P]   text [a]
//   math-text [A]   name [n]   title [T]   titles... [g]   names... [N]   raw [r]
//   verbatim [v]   command [c]   parameters [p]   let [L]   file [f]   number [#]
//   tikz [x]   "BYTES" [l]   until "BYTES" [d]   title-until "BYTES" [D]
//   verbatim-until "BYTES" [V]   maybe "BYTES" [q]   optional "OC" [u]
//   optional-title "OC" [U]   embellishments "BYTES" [e]   fields "KEYS" [F]
// "BYTES" are 1 to 255 bytes taken as they stand, a quote written twice; those of
// "optional" and "optional-title" are two, the byte that opens the argument and the
// one that closes it. A rule
// without a colon reads no arguments. A '%' that begins a part starts a comment.
// Sections: [always], where the rules hold in every book (the first rules of a file
// are in it), and [opmac], whose rules hold once a file of the run reads OPmac.
// The four rules of the first rules files keep their meaning:
//   arguments \NAME N   is   \NAME: name ... (N times)
//   environment NAME    is   {NAME} (no text): [name]
//   verbatim NAME       is   {NAME} (verbatim): [name]
//   title \NAME         is   \NAME (title): star title
// Blank lines and lines beginning with '%' or '#' are comments.
#ifndef ZORVEN_RULELANG_H_
#define ZORVEN_RULELANG_H_

#include <string>
#include <string_view>
#include <vector>

#include "tex/texrules.h"

enum class RuleSection { kAlways, kOpmac };

// What one line of rules says.
struct RuleLine {
  enum class Kind { kNothing, kSection, kCommands, kEnvironments };
  Kind kind = Kind::kNothing;
  RuleSection section = RuleSection::kAlways;     // kSection
  std::vector<std::string_view> names;             // without backslash or braces; within the line
  CommandAction action = CommandAction::kArguments;  // kCommands
  EnvironmentBody body = EnvironmentBody::kText;     // kEnvironments
  ArgumentList arguments;  // "verbatim to END": one kUntil argument, END
  unsigned char properties = 0;  // RuleProperty bits (texrules.h)
};

/// Parses one line (without its line feed) into `rule`: null when it is a rule, a
/// comment or blank, else the reason it is bad (the rules file's error names it).
const char* parse_rule_line(std::string_view line, RuleLine& rule);

#endif  // ZORVEN_RULELANG_H_
