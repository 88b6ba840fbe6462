// The arguments that a command rule or an environment rule reads, as a list of
// typed arguments, and their letter view.
//
// Each argument has a kind and, for the kinds that match bytes (kLiteral, kUntil and
// the kinds below them), the bytes. The letter view is a short description of a list,
// as messages and tests write one: one letter per argument, as texrules.h lists them,
// and for the kinds with bytes the letter and the bytes in double quotes ("l\"/\""
// for the literal "/"). The enumerators' values are their letters.
#ifndef ZORVEN_ARGSPEC_H_
#define ZORVEN_ARGSPEC_H_

#include <string>
#include <string_view>
#include <vector>

enum class ArgumentKind : char {
  kStar = '*',
  kOptionalName = 'o',   // [...] no text
  kOptionalText = 'O',   // [...] typeset text
  kOptionalTitle = 't',  // [...] a title
  kParenthesisName = 'P',  // (...) no text
  kText = 'a',
  kMathText = 'A',       // text even inside math
  kName = 'n',
  kTitle = 'T',
  kAnyTitles = 'g',      // what a command without a rule reads
  kAnyNames = 'N',       // what an environment without a rule reads
  kRaw = 'r',
  kVerbatim = 'v',
  kCommand = 'c',
  kParameters = 'p',
  kLet = 'L',
  kFile = 'f',
  kNumber = '#',
  kTikz = 'x',
  kLiteral = 'l',        // these bytes must follow
  kUntil = 'd',          // no text up to these bytes
  kTitleUntil = 'D',     // a title up to this byte
  kVerbatimUntil = 'V',  // verbatim text up to this byte on the line
  kMaybe = 'q',          // these bytes, when they follow
  kOptionalUntil = 'u',  // the first byte, then no text up to the second
  kOptionalTitleUntil = 'U',  // the first byte, then a title up to the second
  kEmbellishments = 'e', // each of these bytes, when it follows, with an argument of no text
  kFields = 'F',         // {key=value, ...}: the values of the keys named (blank-separated)
                         // are a title, the rest no text
};

struct Argument {
  ArgumentKind kind;
  std::string bytes;  // kLiteral, kUntil and the kinds below them: the bytes matched
  bool operator==(const Argument& other) const {
    return kind == other.kind && bytes == other.bytes;
  }
  bool operator!=(const Argument& other) const { return !(*this == other); }
};

using ArgumentList = std::vector<Argument>;

/// The most bytes that a kLiteral or kUntil argument of a rule holds.
constexpr std::size_t kMaxArgumentBytes = 255;

/// The letter view of `arguments`.
std::string letters_of(const ArgumentList& arguments);
/// True when an argument of `kind` holds bytes.
bool takes_bytes(ArgumentKind kind);
/// True when some argument is a title (kTitle, kOptionalTitle or kAnyTitles).
bool has_title(const ArgumentList& arguments);
/// True when the list is the one argument of `kind`.
inline bool reads_only(const ArgumentList& arguments, ArgumentKind kind) {
  return arguments.size() == 1 && arguments[0].kind == kind;
}

#endif  // ZORVEN_ARGSPEC_H_
