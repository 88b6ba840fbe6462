// Collation: which bytes are letters, how words are ordered, and the letter case.
//
// Two sets of rules. Czech (the default): the letters are those of the Czech
// alphabet in the Kamenický code page, ordered by a two-level weight: a primary
// weight per letter (every lower-case letter before every capital; ch one letter
// between h and i; the caron consonants letters of their own) and a secondary
// weight that only tells the vowel accents apart. English: the 52 ASCII letters
// and plain unsigned byte order. Under both, the tie of a phrase key comes before
// every letter.
//
// A Collation holds everything the rules decide: the letter test, the comparison,
// the equality form, the collation prefix and the letter case (the small and the
// capital form of every letter). initcs() builds the one of the run for use_czech
// (call it again after changing use_czech) and points `isletter` and `compare` at
// its test and comparison; the rest of the tool calls those two, and reaches the
// other rules through collation().
#ifndef ZORVEN_CSORT_H_
#define ZORVEN_CSORT_H_

#include <cstddef>
#include <cstdint>

using LetterTest = std::uint8_t (*)(unsigned char c);
using Comparison = int (*)(const char* a, const char* b);

/// Nonzero: Czech rules (the default); 0: English rules. Read by initcs().
extern std::uint8_t use_czech;
/// The active letter test: nonzero for a letter.
extern LetterTest isletter;
/// The active comparison of two NUL-terminated words; only its sign counts.
extern Comparison compare;

/// The collation order: groups of ascending primary weight separated by one blank,
/// each group's members in ascending secondary weight; the groups of the small
/// letters first, then those of the capitals in the same order.
extern const char cstab[];

// Collation unit codes beyond the single bytes 0..255.
constexpr int kUnitCapitalCh = 256;  // CH or Ch
constexpr int kUnitSmallCh = 257;    // ch
constexpr int kUnitCount = 258;

struct Weight {
  std::uint8_t primary;    // from 1; 0: no letter
  std::uint8_t secondary;  // place within the group, from 0
};

/// The tie, which joins the words of a phrase key ("binary~search"). Where it meets
/// a letter it comes first, so that a word sorts just before the phrases it begins:
/// binary < binary~search < binaryx.
constexpr char kTie = '~';

/// The order of units that are no letters: the end of a word, then the tie, then
/// every other unit by its code.
inline int unit_rank(int unit) { return unit == kTie ? 1 : unit == 0 ? 0 : unit + 1; }

/// The code of the collation unit at *p, advancing *p past it (2 for a digraph).
int getcschar(const char** p);

/// Plain unsigned byte order, the tie first among non-letters: the English comparison.
int encompare(const char* a, const char* b);

class Collation {
 public:
  /// The Czech rules when `czech`, else the English ones.
  explicit Collation(bool czech = true);

  bool czech() const { return czech_; }

  /// Nonzero for a letter: under Czech rules its primary weight.
  std::uint8_t letter(unsigned char c) const { return czech_ ? weights_[c].primary : ascii_letter(c); }
  /// The weights of a collation unit under Czech rules; (0, 0) for no letter.
  const Weight& weight(int unit) const { return weights_[unit]; }
  /// Three-way comparison of two NUL-terminated words; only the sign counts.
  int compare(const char* a, const char* b) const { return czech_ ? compare_czech(a, b) : encompare(a, b); }

  /// The small letter of a letter, any other byte unchanged: under Czech rules each
  /// capital of the alphabet has the small letter of its place in the table (Ý, which
  /// is no letter, none; ý then none of its own); under English rules A to Z.
  unsigned char lower(unsigned char c) const { return static_cast<unsigned char>(lower_[c]); }
  /// The capital of a small letter, any other byte unchanged.
  unsigned char upper(unsigned char c) const { return static_cast<unsigned char>(upper_[c]); }
  /// lower() of a collation unit (0 to 257): under Czech rules CH gives ch.
  int lower_unit(int unit) const { return lower_[unit]; }

  /// The form of a word in which equal words are the same bytes. Under Czech rules
  /// every collation unit has a weight of its own, except that CH and Ch are one
  /// unit: two words are equal exactly when they agree byte for byte once each "Ch"
  /// is written "CH". Under English rules a word is its own form. Writes the form of
  /// the `length` bytes of `word` into `form` (room for `length` bytes) and returns
  /// true when it differs from the word; returns false, writing nothing, when it
  /// does not.
  bool equality_form(const char* word, std::size_t length, char* form) const;

  /// A number whose order is the order of words by the comparison wherever the
  /// numbers of two words differ and neither is 0; 0 tells nothing. It is made of
  /// the word's first eight bytes under English rules, and of the primary weights of
  /// its first eight collation units under Czech rules, where a word with another
  /// unit among those gets 0. Sorting compares these numbers first, with no look at
  /// the words.
  std::uint64_t prefix(const char* word) const;

 private:
  friend int cscompare(const char* a, const char* b);

  static std::uint8_t ascii_letter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  }
  int compare_czech(const char* a, const char* b) const;
  void build_weights();
  void build_czech_case();
  void build_ascii_case();

  bool czech_;
  Weight weights_[kUnitCount] = {};  // all zero under English rules
  // The case table by unit code; a byte is paired with a byte, a digraph with a digraph.
  std::uint16_t lower_[kUnitCount];
  std::uint16_t upper_[kUnitCount];
};

namespace collation_detail {
extern Collation in_force;
}

/// The collation of the run, as initcs() last built it.
inline const Collation& collation() { return collation_detail::in_force; }

/// Builds the collation of use_czech and sets isletter and compare from it.
void initcs();

/// The run's Collation::equality_form().
inline bool equality_form(const char* word, std::size_t length, char* form) {
  return collation().equality_form(word, length, form);
}
/// The run's Collation::prefix().
inline std::uint64_t collation_prefix(const char* word) { return collation().prefix(word); }

/// True for a letter of words by the active letter test; never for the NUL or -1.
inline bool is_word_letter(int c) { return c > 0 && isletter(static_cast<unsigned char>(c)); }

/// The Czech letter test of the run's collation: the primary weight of `c`.
std::uint8_t iscsletter(unsigned char c);
/// The English letter test: 1 for A to Z and a to z.
std::uint8_t isenletter(unsigned char c);
/// The Czech comparison by the weights of the run's collation (built under Czech
/// rules).
int cscompare(const char* a, const char* b);

#endif  // ZORVEN_CSORT_H_
