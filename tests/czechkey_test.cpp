// Czech sort keys: their byte order is the order of the Czech standard, the letter
// groups, and keys that makeindex cannot misread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "czechkey.h"
#include "idxtext.h"

namespace {

// Each text is decoded before the key is made, so an order or key that fails in these tests can
// come from decode_entry_text as well as from czech_key.
std::string key_of(const std::string& utf8) { return czech_key(decode_entry_text(utf8, true)); }

// std::string compares keys byte by byte, which puts '.' before '/', that before the digits and
// those before the letters. This is what ranks the levels of a key: "Ab" has the key ab..1 and
// "áb" has ab.1, so they part at the fourth byte, where '.' comes before 1, and the capital sorts
// before the accent.
TEST(CzechKey, BytesOfKeysSortAsTheCzechStandard) {
  struct Case {
    const char* name;
    std::string earlier;
    std::string later;
  } cases[] = {
      {"c before c caron", "cz", "ča"},
      {"c caron before d", "čz", "da"},
      {"h before ch", "hz", "cha"},
      {"ch before i", "chz", "ia"},
      {"r before r caron", "rz", "řa"},
      {"r caron before s", "řz", "sa"},
      {"s before s caron", "sz", "ša"},
      {"s caron before t", "šz", "ta"},
      {"z before z caron", "zz", "ža"},
      {"u before v", "uz", "va"},
      {"y before z", "yz", "za"},
      {"accent is secondary to a later letter", "ábc", "abd"},
      {"plain before acute", "abeceda", "ábeceda"},
      {"e acute before e caron", "abecedé", "abecedě"},
      {"accents compared from the left", "abécede", "ábecede"},
      {"the accent comes before the letter after it", "abecedě", "abecedy"},
      {"u acute before u ring", "kúra", "kůra"},
      {"d caron is secondary", "ďas", "dat"},
      {"n caron is secondary", "paňa", "panb"},
      {"t caron is secondary", "ťap", "tar"},
      {"small before capital", "abc", "Abc"},
      {"case compared from the left", "aBc", "Abc"},
      {"case is tertiary to accents", "Abc", "ábc"},
      {"case is tertiary to letters", "Abc", "abd"},
      {"CH is ch", "CHa", "chb"},
      {"Ch is ch", "Chz", "ia"},
      {"cH is ch", "cHz", "ia"},
      {"ch before Ch", "chata", "Chata"},
      {"digits before letters", "9", "a"},
      {"digits in order", "1a", "2a"},
      {"c and a digit before c caron", "c9", "č"},
      {"c and a digit after c", "c", "c0"},
      {"a word before a longer one", "bar", "bara"},
      {"a blank before a letter", "bar x", "bara"},
      {"a tie before a letter", "bar~x", "bara"},
      {"a blank before a digit", "bar x", "bar0"},
      {"markup-free text first", "a", "\\emph{b}"},
  };
  for (const Case& c : cases) {
    EXPECT_LT(key_of(c.earlier), key_of(c.later)) << c.name;
  }
}

TEST(CzechKey, TheAlphabetInOrder) {
  const std::vector<std::string> letters = {"a", "b", "c", "č", "d", "e", "f", "g", "h", "ch", "i",
                                            "j", "k", "l", "m", "n", "o", "p", "q", "r", "ř", "s",
                                            "š", "t", "u", "v", "w", "x", "y", "z", "ž"};
  for (std::size_t i = 0; i + 1 < letters.size(); ++i) {
    // Every pair is compared, 465 for the 31 letters, with z behind the earlier letter and a
    // behind the later one, so that the first letter alone must decide. "rz" gives r0z0 and "řa"
    // gives r1a: the digit settles the order before the z is reached.
    for (std::size_t j = i + 1; j < letters.size(); ++j)
      EXPECT_LT(key_of(letters[i] + "z"), key_of(letters[j] + "a")) << letters[i] << " before " << letters[j];
  }
}

TEST(CzechKey, KeysMakeindexReadsAsBytes) {
  struct Case {
    const char* name;
    std::string text;
    // The letters, a '.', the accents, another '.' and the capitals; parts at the end with nothing
    // to tell are left off, as in dum. "CH" becomes h1 for the one letter, nothing for accents and
    // 11 for two capitals: h1..11.
    std::string key;
  } cases[] = {
      {"plain small letters are their own key", "dum", "dum"},
      {"c h r s z take a digit", "chrs z", "h1r0s0/z0"},
      {"the caron letters", "čřšž", "c1r1s1z1"},
      {"digits alone are no number", "2024", "2024."},
      {"no letters at all", "--", "."},
      {"blanks between words are one, at the ends none", "  a  b ", "a/b"},
      {"markup is not seen", "\\textbf{a}-b", "ab"},
      {"a capital", "Ab", "ab..1"},
      {"an accent", "áb", "ab.1"},
      {"CH", "CH", "h1..11"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key_of(c.text), c.key) << c.name;
    // makeindex gives '!', '@', '|' and '"' a meaning of their own in an entry, so a new row whose
    // expected key held one of them would fail here even if the comparison above passes.
    EXPECT_EQ(key_of(c.text).find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789./"), std::string::npos)
        << c.name;
  }
}

TEST(CzechKey, LetterGroups) {
  struct Case {
    const char* name;
    std::string text;
    std::string heading;
  } cases[] = {
      {"a plain letter", "abeceda", "A"},
      {"an accented vowel is its letter's", "úsvit", "U"},
      {"d caron is d's", "ďas", "D"},
      {"c caron a group of its own", "čas", "\\v{C}"},
      {"ch a group of its own", "Chrudim", "Ch"},
      {"CH too", "CHKO", "Ch"},
      {"r caron", "Řím", "\\v{R}"},
      {"s caron", "šíp", "\\v{S}"},
      {"z caron", "žába", "\\v{Z}"},
      {"markup before the letter", "\\emph{b}", "B"},
      {"a digit first", "3D", "0--9"},
      {"no letter", "--", "0--9"},
  };
  for (const Case& c : cases) EXPECT_EQ(letter_group(decode_entry_text(c.text, true)).heading, c.heading) << c.name;
  const std::vector<std::string> in_order = {"3D", "abc", "cena", "čas", "hrad", "chata", "rak", "řeka",
                                             "sud", "šíp", "zebra", "žába"};
  // Neighbours are enough here, since the order of strings is transitive: 3D before abc and abc
  // before cena give 3D before cena.
  for (std::size_t i = 0; i + 1 < in_order.size(); ++i)
    EXPECT_LT(letter_group(decode_entry_text(in_order[i], true)).key,
              letter_group(decode_entry_text(in_order[i + 1], true)).key)
        << in_order[i];
}

}  // namespace
