/*
 * Classifies the typed arguments of a rule and writes a list of them as text; the letter view
 * quotes bytes only for the kinds that takes_bytes accepts.
 */
#include "tex/argspec.h"

#include <algorithm>

bool takes_bytes(ArgumentKind kind) {
  switch (kind) {
    case ArgumentKind::kLiteral:
    case ArgumentKind::kUntil:
    case ArgumentKind::kTitleUntil:
    case ArgumentKind::kVerbatimUntil:
    case ArgumentKind::kMaybe:
    case ArgumentKind::kOptionalUntil:
    case ArgumentKind::kOptionalTitleUntil:
    case ArgumentKind::kEmbellishments:
    case ArgumentKind::kFields:
      return true;
    // A new kind that matches bytes must be listed above, or letters_of drops its bytes.
    default:
      return false;
  }
}

std::string letters_of(const ArgumentList& arguments) {
  std::string letters;
  for (const Argument& argument : arguments) {
    letters += static_cast<char>(argument.kind);
    // kStar and then kUntil with ";" give *d";", while empty bytes still leave a pair of quotes.
    if (takes_bytes(argument.kind)) letters += '"' + argument.bytes + '"';
  }
  return letters;
}

bool has_title(const ArgumentList& arguments) {
  return std::any_of(arguments.begin(), arguments.end(), [](const Argument& argument) {
    // kFields counts whichever keys it names; an empty list has no title.
    return argument.kind == ArgumentKind::kTitle || argument.kind == ArgumentKind::kOptionalTitle ||
           argument.kind == ArgumentKind::kAnyTitles || argument.kind == ArgumentKind::kTitleUntil ||
           argument.kind == ArgumentKind::kOptionalTitleUntil || argument.kind == ArgumentKind::kFields;
  });
}
