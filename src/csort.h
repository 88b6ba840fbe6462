// Collation: which bytes are letters and how words are ordered.
//
// Two sets of rules. Czech (the default): the letters are those of the Czech
// alphabet in the Kamenický code page, ordered by a two-level weight: a primary
// weight per letter (every lower-case letter before every capital; ch one letter
// between h and i; the caron consonants letters of their own) and a secondary
// weight that only tells the vowel accents apart. English: the 52 ASCII letters
// and plain unsigned byte order. Under both, the tie of a phrase key comes before
// every letter.
//
// initcs() points `isletter` and `compare` at the test and comparison that use_czech
// chooses (call it again after changing use_czech); the rest of the tool only calls
// those two.
#ifndef ZORVEN_CSORT_H_
#define ZORVEN_CSORT_H_

#include <cstddef>
#include <cstdint>

using LetterTest = std::uint8_t (*)(unsigned char c);
using Comparison = int (*)(const char* a, const char* b);

/// Nonzero: Czech rules (the default); 0: English rules.
extern std::uint8_t use_czech;
/// The active letter test: nonzero for a letter.
extern LetterTest isletter;
/// The active comparison of two NUL-terminated words; only its sign counts.
extern Comparison compare;

/// The collation order: groups of ascending primary weight separated by one blank,
/// each group's members in ascending secondary weight.
extern const char cstab[];

// Collation unit codes beyond the single bytes 0..255.
constexpr int kUnitCapitalCh = 256;  // CH or Ch
constexpr int kUnitSmallCh = 257;    // ch
constexpr int kUnitCount = 258;

struct Weight {
  std::uint8_t primary;    // 1..68; 0: no letter
  std::uint8_t secondary;  // place within the group, from 0
};
extern Weight csztab[kUnitCount];

/// The tie, which joins the words of a phrase key ("binary~search"). Where it meets
/// a letter it comes first, so that a word sorts just before the phrases it begins:
/// binary < binary~search < binaryx.
constexpr char kTie = '~';

/// The order of units that are no letters: the end of a word, then the tie, then
/// every other unit by its code.
inline int unit_rank(int unit) { return unit == kTie ? 1 : unit == 0 ? 0 : unit + 1; }

/// Builds csztab under Czech rules and sets isletter and compare from use_czech.
void initcs();

/// The code of the collation unit at *p, advancing *p past it (2 for a digraph).
int getcschar(const char** p);

/// The form of a word in which equal words are the same bytes. Under Czech rules
/// every collation unit has a weight of its own, except that CH and Ch are one unit:
/// two words are equal exactly when they agree byte for byte once each "Ch" is
/// written "CH". Under English rules a word is its own form. Writes the form of the
/// `length` bytes of `word` into `form` (room for `length` bytes) and returns true
/// when it differs from the word; returns false, writing nothing, when it does not.
bool equality_form(const char* word, std::size_t length, char* form);

/// A number whose order is the order of words by the active comparison wherever
/// the numbers of two words differ and neither is 0; 0 tells nothing. It is made of
/// the word's first eight bytes under English rules, and of the primary weights of
/// its first eight collation units under Czech rules, where a word with another unit
/// among those gets 0. Sorting compares these numbers first, with no look at the words.
std::uint64_t collation_prefix(const char* word);

/// True for a letter of words by the active letter test; never for the NUL or -1.
inline bool is_word_letter(int c) { return c > 0 && isletter(static_cast<unsigned char>(c)); }

std::uint8_t iscsletter(unsigned char c);
std::uint8_t isenletter(unsigned char c);
int cscompare(const char* a, const char* b);
int encompare(const char* a, const char* b);

#endif  // ZORVEN_CSORT_H_
