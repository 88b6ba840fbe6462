// The text of an index entry as its letters: what the sort key is made of.
//
// A level of an entry, as TeX wrote it into the index file, is turned into a
// decoded text (czechkey.h): ASCII, the Czech letters as Kamenický bytes, blanks.
//   - Letters come as bytes of the internal form (Kamenický, or ISO-8859-2 already
//     turned into it by the stream layer), or under -u as UTF-8. Another Latin
//     letter (UTF-8 from U+00C0 to U+017F; ä ö ü and their capitals in the 8-bit
//     code pages) gives its base letter, as its accent macro does; any other
//     character a byte that no key sees. A byte that TeX wrote as ^^ and two hex
//     digits (^^e8) counts as that byte.
//   - The accent macros make the letter they put the accent on: \v c, \v{c}, {\v c},
//     \'a, \'{\i}, \'\i, \r u, and those in \IeC {...}; an accent that makes no
//     Czech letter leaves its base letter (\"u gives u).
//   - A control word followed by a non-empty group gives the group's text
//     (\emph{x} gives x); any other gives its name (\TeX{} gives TeX), \i and \j
//     their letters. Blanks after a control word go, as TeX drops them.
//   - Braces go; "\ ", "\,", \nobreakspace (which LaTeX writes for a tie) and the
//     other space commands, blanks, tabs, line feeds and ties are blanks; a byte
//     after makeindex's quote '"' is taken as it is, the quote goes.
#ifndef ZORVEN_IDXTEXT_H_
#define ZORVEN_IDXTEXT_H_

#include <string>
#include <string_view>

/// The decoded text of `raw`, one level's sort or text part; under `utf8` its
/// letters are UTF-8.
std::string decode_entry_text(std::string_view raw, bool utf8);
/// The same into `decoded`, which it replaces (keeping its block).
void decode_entry_text(std::string_view raw, bool utf8, std::string& decoded);

#endif  // ZORVEN_IDXTEXT_H_
