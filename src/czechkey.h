// Sort keys in Czech order for makeindex.
//
// makeindex orders entries by the bytes of their sort keys (after folding case, and
// with keys of digits alone compared as numbers). A key made here holds only small
// ASCII letters, digits, '.' and '/', and begins with a letter or a digit but is
// never digits alone, so makeindex orders keys exactly by their bytes, and nothing
// in a key means anything to makeindex or TeX.
//
// The text a key is made of is a decoded text (idxtext.h): ASCII, the Czech letters
// as their Kamenický bytes, blanks between words. Its order is that of the Czech
// standard for alphabetic order:
//   - primary: the letters a b c č d e f g h ch i j k l m n o p q r ř s š t u v w x y z
//     ž, digits before letters, a blank between words (one for each run of blanks)
//     before any letter or digit; ch, Ch, CH and cH are one letter; every other
//     byte is not seen at all;
//   - secondary, only between texts of equal primary letters: the accent of each
//     letter, compared from the left (a á, e é ě, i í, o ó, u ú ů, y ý, d ď, n ň, t ť);
//   - tertiary, when all else is equal: small before capital, from the left.
// A key is the primary part, then '.' and the secondary part, then '.' and the
// tertiary part; trailing plain marks and empty parts are left out. A primary
// letter is coded as its ASCII letter, and c, h, r, s, z as that letter and a digit
// (c0 c1 for c č, h0 h1 for h ch, r0 r1, s0 s1, z0 z1), so that a key begins with the
// letter makeindex's own headings expect (č under C). '.' and '/' sort before digits
// and letters, so a shorter part sorts first.
#ifndef ZORVEN_CZECHKEY_H_
#define ZORVEN_CZECHKEY_H_

#include <string>
#include <string_view>

/// The sort key of a decoded text; "." for a text without letters or digits.
std::string czech_key(std::string_view decoded);

/// The same into `key`, which it replaces, with `scratch` as room for the parts
/// (both keep their blocks from call to call, so that a loop allocates nothing).
struct KeyScratch {
  std::string secondary;
  std::string tertiary;
};
void make_czech_key(std::string_view decoded, std::string& key, KeyScratch& scratch);

/// The letter group of a decoded text: a key that sorts the groups in Czech order
/// and the heading of the group, as TeX text in ASCII: "A" to "Z", "\v{C}", "Ch",
/// "\v{R}", "\v{S}", "\v{Z}", by the first letter or digit of the text (as the
/// key sees it); texts whose first is a digit, or that have none, share the group
/// "0--9" that comes first.
struct LetterGroup {
  std::string key;
  std::string heading;
};
LetterGroup letter_group(std::string_view decoded);

#endif  // ZORVEN_CZECHKEY_H_
