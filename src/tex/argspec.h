// The arguments that a command rule or an environment rule reads, as a list of
// typed arguments, and their letter view.
//
// Each argument has a kind and, for the kinds that match bytes (kLiteral, kUntil),
// the bytes. The letter view is what the scanner reads: one letter per argument, as
// texrules.h lists them, and for kLiteral and kUntil the letter, the count of the
// bytes as one byte, then the bytes (at most 255 of them; more are cut off there).
// The enumerators' values are their letters.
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
};

struct Argument {
  ArgumentKind kind;
  std::string bytes;  // kLiteral, kUntil: the bytes matched
  bool operator==(const Argument& other) const {
    return kind == other.kind && bytes == other.bytes;
  }
  bool operator!=(const Argument& other) const { return !(*this == other); }
};

using ArgumentList = std::vector<Argument>;

/// The most bytes that the letter view gives a kLiteral or kUntil argument.
constexpr std::size_t kMaxArgumentBytes = 255;

/// The letter view of `arguments`.
std::string letters_of(const ArgumentList& arguments);
/// The arguments of a letter view; a letter of no kind is passed over, and a count
/// beyond the end takes the bytes there are.
ArgumentList arguments_of_letters(std::string_view letters);
/// True when some argument is a title (kTitle, kOptionalTitle or kAnyTitles).
bool has_title(const ArgumentList& arguments);

#endif  // ZORVEN_ARGSPEC_H_
