// Collation: the order of the letters, the two letter tests, the letter case, the
// digraph reader and the two word comparisons, checked directly and through the
// word strings and the entries that the list orders by.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "class.h"
#include "csort.h"

namespace {

// Checks the collation code against a second, independent statement of the same order. The groups
// written out below are turned into weights and a two-key comparison, and the tool's table, letter
// tests and comparisons must agree with them, first on chosen cases and then on generated words.
// The rules are global state: use_rules has to run before the weights, the letter tests or a
// comparison are used, and its choice lasts until the next call. Results of comparisons are
// reduced to -1, 0 or 1, since their size carries no meaning here.
int sign(int value) { return (value > 0) - (value < 0); }

class CollationRules : public ::testing::Test {
 protected:
  // Static, because nothing is kept in the fixture: the choice lives in the tool's globals and
  // outlasts a test. A test that depends on the rules must therefore set them itself.
  static void use_rules(bool czech) {
    // The flag has to be set first, since initcs chooses the rules by it.
    use_czech = czech ? 1 : 0;
    initcs();
  }
};

// The Czech alphabet as the tool must sort it, written out independently of the
// collation text: one group per primary weight (from 1), members in secondary order.
// 257 is the small digraph ch, 256 the capital CH/Ch.
const std::vector<std::vector<int>> kGroups = {
    {'a', 0xA0}, {'b'}, {'c'}, {0x87}, {'d'}, {0x83}, {'e', 0x82, 0x88}, {'f'}, {'g'},
    {'h'}, {257}, {'i', 0xA1}, {'j'}, {'k'}, {'l'}, {'m'}, {'n'}, {0xA4}, {'o', 0xA2},
    {'p'}, {'q'}, {'r'}, {0xA9}, {'s'}, {0xA8}, {'t'}, {0x9F}, {'u', 0x96, 0xA3}, {'v'},
    {'w'}, {'x'}, {'y', 0x98}, {'z'}, {0x91},
    {'A', 0x8F}, {'B'}, {'C'}, {0x80}, {'D'}, {0x85}, {'E', 0x90, 0x89}, {'F'}, {'G'},
    {'H'}, {256}, {'I', 0x8B}, {'J'}, {'K'}, {'L'}, {'M'}, {'N'}, {0xA5}, {'O', 0x95},
    {'P'}, {'Q'}, {'R'}, {0x9E}, {'S'}, {0x9B}, {'T'}, {0x86}, {'U', 0xA6, 0x97}, {'V'},
    {'W'}, {'X'}, {'Y'}, {'Z'}, {0x92},
};

// A primary weight of 0 stands for a unit that is no letter, so real weights start at 1. The
// secondary weight is the place within the group and is 0 for the plain letter.
struct ModelWeight {
  int primary = 0;
  int secondary = 0;
};

// The position of a group gives the primary weight and the position inside it the secondary one.
// The group of u is at index 27, so u gets 28 and 0, 0x96 gets 28 and 1, and 0xA3 gets 28 and 2.
// Units found in no group keep 0 and 0.
std::vector<ModelWeight> model_weights() {
  // The table is indexed by unit and not by byte, so it must reach beyond 255 to hold the two
  // digraphs 256 and 257.
  std::vector<ModelWeight> weights(kUnitCount);
  for (std::size_t group = 0; group < kGroups.size(); ++group)
    for (std::size_t place = 0; place < kGroups[group].size(); ++place)
      weights[static_cast<std::size_t>(kGroups[group][place])] =
          ModelWeight{static_cast<int>(group) + 1, static_cast<int>(place)};
  return weights;
}

// The units of a word as the model reads them: ch is one unit, CH and Ch another.
std::vector<int> model_units(const std::string& word) {
  std::vector<int> units;
  for (std::size_t i = 0; i < word.size(); ++i) {
    // The last byte has no successor; a NUL in its place matches neither h nor H, so a final c or
    // C stays a single letter.
    const char next = i + 1 < word.size() ? word[i + 1] : '\0';
    // A small c joins with a small h and nothing else, while a capital C takes either case. So cH
    // is read as two units, c and H.
    if (word[i] == 'c' && next == 'h') {
      units.push_back(257);
      // The h belongs to the unit just stored; without this step it would be read again as a
      // letter of its own.
      ++i;
    } else if (word[i] == 'C' && (next == 'H' || next == 'h')) {
      units.push_back(256);
      ++i;
    } else {
      // Going through unsigned char keeps accented bytes positive: \xA0 becomes 160, which is a
      // valid index, even where plain char is signed.
      units.push_back(static_cast<unsigned char>(word[i]));
    }
  }
  return units;
}

// The Czech order of words made of letters, stated as a two-key order: the primary
// weights compared left to right (a word that runs out first is smaller), and only
// when they all agree, the secondary weights left to right.
int model_czech(const std::string& a, const std::string& b) {
  // Built at the first call and then kept, because the generated words lead to 193,600 calls.
  static const std::vector<ModelWeight> weights = model_weights();
  const std::vector<int> ua = model_units(a);
  const std::vector<int> ub = model_units(b);
  // Only words made of letters may be compared this way. All other bytes have the weight 0, so a
  // hyphen and a digit would count as equal.
  auto primaries = [&](const std::vector<int>& units) {
    std::vector<int> keys;
    for (int u : units) keys.push_back(weights[static_cast<std::size_t>(u)].primary);
    return keys;
  };
  auto secondaries = [&](const std::vector<int>& units) {
    std::vector<int> keys;
    for (int u : units) keys.push_back(weights[static_cast<std::size_t>(u)].secondary);
    return keys;
  };
  // Vectors compare element by element, and one that is the beginning of the other is smaller,
  // which is the rule for short words. For j\xA0k against jal the keys are 13 1 14 and 13 1 15, so
  // k before l decides and the accent is never looked at.
  const std::vector<int> pa = primaries(ua), pb = primaries(ub);
  if (pa != pb) return pa < pb ? -1 : 1;
  // Reached with equal primaries, hence with equally many units. For \x82a against e\xA0 the keys
  // are 1 0 and 0 1, so the first word is greater. Chrom and CHrom have the same units and end in
  // 0.
  const std::vector<int> sa = secondaries(ua), sb = secondaries(ub);
  if (sa != sb) return sa < sb ? -1 : 1;
  return 0;
}

int model_english(const std::string& a, const std::string& b) {
  // The bytes are compared as unsigned, which puts \xA0 behind z; with a signed char it would come
  // before every ASCII letter.
  const bool less = std::lexicographical_compare(
      a.begin(), a.end(), b.begin(), b.end(),
      [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
  const bool greater = std::lexicographical_compare(
      b.begin(), b.end(), a.begin(), a.end(),
      [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
  // At most one of the two flags is true, so the difference is -1, 1 or, for equal words, 0.
  return greater - less;
}

// ---------------------------------------------------------------------------
// Choosing the rules

// What isletter and compare do after initcs, set by use_czech again and again: the
// Czech rules make a Kamenický letter a letter, Ch and CH one letter and ch a letter
// after h; the English rules compare bytes.
TEST_F(CollationRules, InitcsSetsTheRulesOfUseCzechEachTime) {
  struct Case {
    const char* name;
    bool czech;
    bool r_caron_is_letter;  // \xA9, r caron in Kamenický
    int chrom_against_capital_h;
    int hrad_against_chata;
  } cases[] = {
      {"Czech rules", true, true, 0, -1},
      {"then English rules", false, false, 1, 1},
      {"Czech rules again", true, true, 0, -1},
      {"English rules again", false, false, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_rules(c.czech);
    EXPECT_EQ(isletter(0xA9) != 0, c.r_caron_is_letter);
    EXPECT_NE(isletter('a'), 0);
    EXPECT_EQ(isletter('-'), 0);
    EXPECT_EQ(sign(compare("Chrom", "CHrom")), c.chrom_against_capital_h);
    EXPECT_EQ(sign(compare("hrad", "chata")), c.hrad_against_chata);
    EXPECT_EQ(compare("same", "same"), 0);
  }
}

// ---------------------------------------------------------------------------
// The order of the letters

// Every collation unit as a word of its own: under Czech rules they sort as the
// alphabet above lists them, the accented vowels directly after their base letter
// and before the next one, and the whole small alphabet before the capitals.
TEST_F(CollationRules, OneLetterWordsSortAsTheAlphabet) {
  use_rules(true);
  std::vector<std::string> alphabet;
  for (const std::vector<int>& group : kGroups)
    for (int unit : group)
      alphabet.push_back(unit == 257 ? "ch" : unit == 256 ? "CH" : std::string(1, static_cast<char>(unit)));
  for (std::size_t i = 1; i < alphabet.size(); ++i) {
    SCOPED_TRACE("'" + alphabet[i - 1] + "' before '" + alphabet[i] + "'");
    EXPECT_LT(compare(alphabet[i - 1].c_str(), alphabet[i].c_str()), 0);
    EXPECT_GT(compare(alphabet[i].c_str(), alphabet[i - 1].c_str()), 0);
  }
}

// Words in the order each rules must give them, each row strictly ascending.
TEST_F(CollationRules, WordsInOrder) {
  struct Case {
    const char* name;
    bool czech;
    std::vector<std::string> ascending;
  } cases[] = {
      {"c, c caron, h, ch, i", true, {"cesta", "\x87" "as", "hrad", "chata", "ihned"}},
      {"an accent is second to every letter", true,
       {"ja", "j\xA0", "jak", "j\xA0k", "jal", "jama", "j\xA0ma"}},
      {"the caron consonants after their base letters", true,
       {"rak", "rys", "\xA9" "ad", "sud", "\xA8" "al", "tuk", "\x9F" "uk", "u\x87it", "zub", "\x91" "ak"}},
      {"u, u ring, u acute", true, {"ul", "\x96l", "\xA3l", "um"}},
      {"every small word before every capital one", true,
       {"adam", "\x91" "ena", "Adam", "\x8F" "dam", "Boris", "\x80" "en\x88k", "CHarv\xA0t", "Ivo", "\x92" "ena"}},
      {"Y stands alone among the capitals", true, {"Y", "Ya", "Z"}},
      {"the tie before any letter", true, {"binary", "binary~search", "binary~tree", "binary\xA0", "binaryx"}},
      {"English rules: byte order", false,
       {"Adam", "CHrom", "Chrom", "Z", "a", "binary", "binary~search", "binaryx", "chata", "hrad", "z", "\x87" "as",
        "\xA0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_rules(c.czech);
    for (std::size_t i = 1; i < c.ascending.size(); ++i) {
      SCOPED_TRACE("'" + c.ascending[i - 1] + "' before '" + c.ascending[i] + "'");
      EXPECT_LT(compare(c.ascending[i - 1].c_str(), c.ascending[i].c_str()), 0);
      EXPECT_GT(compare(c.ascending[i].c_str(), c.ascending[i - 1].c_str()), 0);
    }
  }
}

// ---------------------------------------------------------------------------
// Letter tests

TEST_F(CollationRules, WhichBytesAreLetters) {
  struct Case {
    const char* name;
    unsigned char byte;
    bool czech;    // a letter under Czech rules
    bool english;  // and under English rules
  } cases[] = {
      {"a", 'a', true, true},          {"A", 'A', true, true},
      {"z", 'z', true, true},          {"Z", 'Z', true, true},
      {"c alone", 'c', true, true},    {"h alone", 'h', true, true},
      {"C alone", 'C', true, true},    {"H alone", 'H', true, true},
      {"t caron", 0x9F, true, false},  {"z caron", 0x91, true, false},
      {"Z caron", 0x92, true, false},  {"y acute", 0x98, true, false},
      {"a acute", 0xA0, true, false},  {"C caron", 0x80, true, false},
      {"capital Y acute", 0x9D, false, false}, {"a umlaut", 0x84, false, false},
      {"o circumflex", 0x93, false, false},    {"r acute", 0xAA, false, false},
      {"space", ' ', false, false},    {"digit 0", '0', false, false},
      {"hyphen", '-', false, false},   {"tie", '~', false, false},
      {"NUL", 0, false, false},        {"byte 255", 0xFF, false, false},
      {"at sign", 0x40, false, false}, {"left bracket", 0x5B, false, false},
      {"backquote", 0x60, false, false}, {"left brace", 0x7B, false, false},
  };
  for (bool czech : {true, false}) {
    use_rules(czech);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (czech ? " (Czech)" : " (English)"));
      const bool expected = czech ? c.czech : c.english;
      EXPECT_EQ(isletter(c.byte) != 0, expected) << "through the active test";
      EXPECT_EQ((czech ? iscsletter(c.byte) : isenletter(c.byte)) != 0, expected);
      EXPECT_EQ(collation().letter(c.byte) != 0, expected) << "through the collation";
    }
  }
}

// Every byte at once: under Czech rules exactly the single bytes of the alphabet
// above are letters, under English rules exactly the ASCII letters.
TEST_F(CollationRules, LettersAreTheAlphabetAndNothingElse) {
  std::vector<bool> czech_letter(256, false);
  for (const std::vector<int>& group : kGroups)
    for (int unit : group)
      if (unit < 256) czech_letter[static_cast<std::size_t>(unit)] = true;
  for (bool czech : {true, false}) {
    use_rules(czech);
    for (int c = 0; c < 256; ++c) {
      SCOPED_TRACE(std::to_string(c) + (czech ? " (Czech)" : " (English)"));
      const bool expected = czech ? czech_letter[static_cast<std::size_t>(c)]
                                  : (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      EXPECT_EQ(isletter(static_cast<unsigned char>(c)) != 0, expected);
    }
  }
}

// ---------------------------------------------------------------------------
// Letter case

TEST_F(CollationRules, SmallLetterAndCapitalOfEachLetter) {
  struct Case {
    const char* name;
    bool czech;
    unsigned char small;
    unsigned char capital;
  } cases[] = {
      {"a", true, 'a', 'A'},           {"z", true, 'z', 'Z'},
      {"a acute", true, 0xA0, 0x8F},   {"c caron", true, 0x87, 0x80},
      {"d caron", true, 0x83, 0x85},   {"e caron", true, 0x88, 0x89},
      {"e acute", true, 0x82, 0x90},   {"i acute", true, 0xA1, 0x8B},
      {"n caron", true, 0xA4, 0xA5},   {"o acute", true, 0xA2, 0x95},
      {"r caron", true, 0xA9, 0x9E},   {"s caron", true, 0xA8, 0x9B},
      {"t caron", true, 0x9F, 0x86},   {"u ring", true, 0x96, 0xA6},
      {"u acute", true, 0xA3, 0x97},   {"z caron", true, 0x91, 0x92},
      {"English: a", false, 'a', 'A'}, {"English: z", false, 'z', 'Z'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_rules(c.czech);
    EXPECT_EQ(collation().lower(c.capital), c.small);
    EXPECT_EQ(collation().upper(c.small), c.capital);
    EXPECT_EQ(collation().lower(c.small), c.small);
    EXPECT_EQ(collation().upper(c.capital), c.capital);
  }
}

// Bytes with no other case: no letter, or a letter with no partner in the alphabet.
TEST_F(CollationRules, BytesWithoutAnotherCase) {
  struct Case {
    const char* name;
    bool czech;
    unsigned char byte;
  } cases[] = {
      {"y acute has no capital", true, 0x98},
      {"capital Y acute is no letter", true, 0x9D},
      {"a umlaut is no letter", true, 0x84},
      {"capital A umlaut is no letter", true, 0x8E},
      {"digit", true, '5'},
      {"tie", true, '~'},
      {"English: c caron", false, 0x87},
      {"English: capital C caron", false, 0x80},
      {"English: capital Z caron", false, 0x92},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_rules(c.czech);
    EXPECT_EQ(collation().lower(c.byte), c.byte);
    EXPECT_EQ(collation().upper(c.byte), c.byte);
  }
}

// For every byte: the two forms of a letter are letters, each the other's partner,
// and under Czech rules the small one sorts before the capital; any other byte is
// its own form. The capital digraph's small form is ch.
TEST_F(CollationRules, LetterCaseIsConsistentForEveryByte) {
  for (bool czech : {true, false}) {
    use_rules(czech);
    const Collation& rules = collation();
    for (int c = 0; c < 256; ++c) {
      SCOPED_TRACE(std::to_string(c) + (czech ? " (Czech)" : " (English)"));
      const unsigned char byte = static_cast<unsigned char>(c);
      const unsigned char small = rules.lower(byte);
      const unsigned char capital = rules.upper(byte);
      if (!isletter(byte)) {
        EXPECT_EQ(small, byte);
        EXPECT_EQ(capital, byte);
        continue;
      }
      EXPECT_TRUE(small == byte || capital == byte) << "a letter is small or capital";
      EXPECT_NE(isletter(small), 0);
      EXPECT_NE(isletter(capital), 0);
      if (small != byte) {
        EXPECT_EQ(rules.upper(small), byte);
      }
      if (capital != byte) {
        EXPECT_EQ(rules.lower(capital), byte);
      }
      const std::string small_word(1, static_cast<char>(small)), capital_word(1, static_cast<char>(capital));
      if (czech && small != capital) {
        EXPECT_LT(compare(small_word.c_str(), capital_word.c_str()), 0);
      }
    }
  }
  use_rules(true);
  EXPECT_EQ(collation().lower_unit(kUnitCapitalCh), kUnitSmallCh);
  EXPECT_EQ(collation().lower_unit(kUnitSmallCh), kUnitSmallCh);
}

// ---------------------------------------------------------------------------
// The unit reader

TEST_F(CollationRules, GetcscharReadsOneUnitAndAdvancesPastIt) {
  struct Case {
    const char* name;
    const char* text;
    int code;
    int advance;
  } cases[] = {
      {"small digraph", "chata", kUnitSmallCh, 2},
      {"capital digraph Ch", "Chata", kUnitCapitalCh, 2},
      {"capital digraph CH", "CHATA", kUnitCapitalCh, 2},
      {"cH is no digraph", "cHata", 'c', 1},
      {"c before the end", "c", 'c', 1},
      {"C before the end", "C", 'C', 1},
      {"the end itself", "", 0, 1},
      {"h c is no digraph", "hc", 'h', 1},
      {"digraph alone", "ch", kUnitSmallCh, 2},
      {"high byte is unsigned", "\xA0" "b", 0xA0, 1},
      {"c before a high byte", "c\xA0", 'c', 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const char* at = c.text;
    EXPECT_EQ(getcschar(&at), c.code);
    EXPECT_EQ(at - c.text, c.advance);
  }
}

// ---------------------------------------------------------------------------
// Comparison: one table of word pairs with the expected sign under each rules,
// checked through the active comparison, the word strings and the entries.

struct Pair {
  const char* name;
  std::string a;
  std::string b;
  int czech;    // sign of a against b under Czech rules
  int english;  // and under English rules
};

// Most rows differ between the rules for one of three reasons: ch follows h, accented letters sit
// beside their plain ones, or capitals follow z. The tie needs care under English rules as well:
// its byte 0x7E is greater than x, yet binary~search must come before binaryx, so plain byte order
// is not enough there. That keeps a word and the phrases it begins together.
const std::vector<Pair>& comparison_pairs() {
  static const std::vector<Pair> pairs = {
      {"ch after h", "hrad", "chata", -1, 1},
      {"ch before i", "chata", "ihned", -1, -1},
      {"c before c caron", "cesta", "\x87" "as", -1, -1},
      {"c caron before ch", "\x87" "as", "chata", -1, 1},
      {"accent after plain, same length", "ja", "j\xA0", -1, -1},
      {"shorter smaller despite its accent", "j\xA0", "jak", -1, 1},
      {"later primary outweighs earlier secondary", "j\xA0k", "jal", -1, 1},
      {"first secondary difference decides", "\x82" "a", "e\xA0", 1, 1},
      {"small before capital", "zebra", "Adam", -1, 1},
      {"Ch and CH are one unit", "Chrom", "CHrom", 0, 1},
      {"cH is no digraph", "cHrom", "chrom", -1, -1},
      {"t caron after t", "tuk", "\x9F" "uk", -1, -1},
      {"t caron before u", "\x9F" "uk", "u\x87it", -1, 1},
      {"O before P", "Ostrov", "Pavel", -1, -1},
      {"O acute before P", "\x95" "da", "Pavel", -1, 1},
      {"primary s outweighs the O accent", "Ostrov", "\x95" "da", 1, -1},
      {"hyphen by its code", "a-b", "ab", -1, -1},
      {"two empty words", "", "", 0, 0},
      {"empty word first", "", "a", -1, -1},
      {"empty word before a capital accent", "", "\x92", -1, -1},
      {"capital A after small z under Czech", "Adam", "zebra", 1, -1},
      {"Z against a", "Z", "a", 1, -1},
      {"z against a acute", "z", "\xA0", 1, -1},
      {"proper prefix", "ab", "abc", -1, -1},
      {"last byte", "abc", "abd", -1, -1},
      {"CH against Ch", "CHrom", "Chrom", 0, -1},
      {"ch is one letter after c", "ch", "cz", 1, -1},
      {"capital digraph against small c", "Ch", "cH", 1, -1},
      {"equal words", "\x9E" "\xA1" "\x87" "ka", "\x9E" "\xA1" "\x87" "ka", 0, 0},
      {"a word before the phrases it begins", "binary", "binary~search", -1, -1},
      {"the tie before a small letter", "binary~search", "binaryx", -1, -1},
      {"the tie before a capital", "b~z", "bA", -1, -1},
      {"the tie before an accented letter", "b~z", "b\xA0", -1, -1},
      {"phrases by their later words", "binary~search", "binary~tree", -1, -1},
      {"Ch and CH in a phrase", "a~Chrom", "a~CHrom", 0, 1},
      {"u ring between u and u acute", "\x96", "\xA3", -1, -1},
      {"y acute against Y", "\x98", "Y", -1, 1},
  };
  return pairs;
}

TEST_F(CollationRules, ComparisonOfWordPairsUnderBothRules) {
  for (bool czech : {true, false}) {
    use_rules(czech);
    for (const Pair& p : comparison_pairs()) {
      SCOPED_TRACE(std::string(p.name) + (czech ? " (Czech)" : " (English)"));
      const int expected = czech ? p.czech : p.english;

      EXPECT_EQ(sign(compare(p.a.c_str(), p.b.c_str())), expected);
      EXPECT_EQ(sign(compare(p.b.c_str(), p.a.c_str())), -expected);
      const std::uint64_t prefix_a = collation_prefix(p.a.c_str());
      const std::uint64_t prefix_b = collation_prefix(p.b.c_str());
      if (prefix_a && prefix_b && prefix_a != prefix_b) {
        EXPECT_EQ(prefix_a < prefix_b ? -1 : 1, expected) << "the prefixes disagree";
      }

      const CString a(p.a.c_str()), b(p.b.c_str());
      EXPECT_EQ(a.isEqual(b) != 0, expected == 0);
      EXPECT_EQ(b.isEqual(a) != 0, expected == 0);
      EXPECT_EQ(a.isLessThan(b) != 0, expected < 0);
      EXPECT_EQ(b.isLessThan(a) != 0, expected > 0);

      Entry ea, eb;
      ea.setkey(a);
      eb.setkey(b);
      EXPECT_EQ(equal(ea, eb) != 0, expected == 0);
      EXPECT_EQ(precedes(ea, eb) != 0, expected < 0);
      EXPECT_EQ(precedes(eb, ea) != 0, expected > 0);
    }
  }
}

// ---------------------------------------------------------------------------
// The order as a whole, on many words of letters

std::vector<std::string> generated_words() {
  // The digraphs are pieces of their own, but c and h also occur singly and can meet at a joint,
  // where they form ch as well. Each piece consists of letters, as the Czech model requires.
  static const char* const pieces[] = {
      "a", "\xA0", "b", "c", "\x87", "ch", "CH", "Ch", "cH", "h", "H", "C", "d", "\x83",
      "e", "\x82", "\x88", "i", "\xA1", "n", "\xA4", "o", "\xA2", "r", "\xA9", "s", "\xA8",
      "t", "\x9F", "u", "\x96", "\xA3", "y", "\x98", "z", "\x91", "A", "\x8F", "E", "\x90",
      "\x89", "O", "\x95", "U", "\xA6", "\x97", "Y", "Z", "\x92", "\x80", "\x9E",
  };
  constexpr std::size_t kPieces = sizeof pieces / sizeof pieces[0];
  // The fixed seed gives the same words on every run, so a reported mismatch can be found again.
  // The numbers are reduced with % because the output of this generator is laid down by the
  // standard, while that of the library's distributions may differ between implementations.
  std::mt19937 random(20240611);
  // The empty word is put in by hand, since the loop makes words of one to six pieces. It also
  // explains why later loops start at index 1.
  std::vector<std::string> words{""};
  while (words.size() < 320) {
    std::string word;
    const unsigned length = 1 + random() % 6;
    for (unsigned i = 0; i < length; ++i) word += pieces[random() % kPieces];
    words.push_back(word);
  }
  // Words that differ only in the case of the capital digraph, or only in an accent.
  for (std::size_t i = 1; i <= 30; ++i) {
    // Words made from the same rest tie on their primaries, or on everything in the case of Ch and
    // CH, so the secondary weights and the equal result are really reached. Random words alone
    // would seldom do that.
    words.push_back("Ch" + words[i]);
    words.push_back("CH" + words[i]);
    words.push_back("a" + words[i]);
    words.push_back("\xA0" + words[i]);
  }
  return words;
}

TEST_F(CollationRules, OrderOfGeneratedWordsFollowsTheTwoKeyRule) {
  const std::vector<std::string> words = generated_words();
  for (bool czech : {true, false}) {
    use_rules(czech);
    SCOPED_TRACE(czech ? "Czech" : "English");
    int mismatches = 0;
    for (const std::string& a : words) {
      for (const std::string& b : words) {
        const int forward = sign(compare(a.c_str(), b.c_str()));
        const int backward = sign(compare(b.c_str(), a.c_str()));
        const int expected = czech ? model_czech(a, b) : model_english(a, b);
        if (forward != -backward || forward != expected) {
          if (++mismatches <= 10)
            ADD_FAILURE() << "'" << a << "' against '" << b << "': " << forward
                          << ", reversed " << backward << ", expected " << expected;
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

// Two shortcuts of the list must agree with the comparison on every pair: equal
// words have the same equality form and unequal ones different forms, and two
// collation prefixes that differ (neither being 0) order their words as the
// comparison does. The words include long ones, whose prefixes tie, and ones with a
// non-letter, whose prefixes tell nothing.
TEST_F(CollationRules, EqualityFormsAndPrefixesAgreeWithTheComparison) {
  std::vector<std::string> words = generated_words();
  for (std::size_t i = 1; i <= 40; ++i) {
    words.push_back(words[i] + words[i + 1] + words[i + 2] + "x");
    words.push_back(words[i] + "-" + words[i + 1]);
    words.push_back(words[i] + "C");
  }
  auto form_of = [](const std::string& word) {
    std::string form(word.size(), '\0');
    return equality_form(word.data(), word.size(), form.data()) ? form : word;
  };
  for (bool czech : {true, false}) {
    use_rules(czech);
    SCOPED_TRACE(czech ? "Czech" : "English");
    std::size_t decided = 0, pairs = 0, mismatches = 0;
    for (const std::string& a : words) {
      const std::string form_a = form_of(a);
      const std::uint64_t prefix_a = collation_prefix(a.c_str());
      for (const std::string& b : words) {
        const int expected = sign(compare(a.c_str(), b.c_str()));
        const std::uint64_t prefix_b = collation_prefix(b.c_str());
        bool wrong = (form_a == form_of(b)) != (expected == 0);
        if (prefix_a && prefix_b && prefix_a != prefix_b) {
          ++decided;
          wrong = wrong || (prefix_a < prefix_b ? -1 : 1) != expected;
        }
        ++pairs;
        if (wrong && ++mismatches <= 10)
          ADD_FAILURE() << "'" << a << "' against '" << b << "': comparison " << expected;
      }
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_GT(decided, pairs * 3 / 4) << "the prefixes decide most pairs";
  }
}

TEST_F(CollationRules, SortedWordsAreInOrderPairByPair) {
  const std::vector<std::string> words = generated_words();
  for (bool czech : {true, false}) {
    use_rules(czech);
    SCOPED_TRACE(czech ? "Czech" : "English");
    std::vector<CString> strings;
    strings.reserve(words.size());
    for (const std::string& w : words) strings.emplace_back(w.c_str());
    std::vector<const CString*> order;
    for (const CString& s : strings) order.push_back(&s);
    std::stable_sort(order.begin(), order.end(),
                     [](const CString* x, const CString* y) { return x->isLessThan(*y) != 0; });
    // A consistent order leaves no later word before an earlier one, for every pair
    // and not only neighbours; each pair also meets exactly one of the three results.
    int faults = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
      for (std::size_t j = i + 1; j < order.size(); ++j) {
        const CString& x = *order[i];
        const CString& y = *order[j];
        const int outcomes = (x.isEqual(y) != 0) + (x.isLessThan(y) != 0) + (y.isLessThan(x) != 0);
        if (y.isLessThan(x) || outcomes != 1) {
          if (++faults <= 10)
            ADD_FAILURE() << "'" << x.str() << "' sorted before '" << y.str() << "'";
        }
      }
    }
    EXPECT_EQ(faults, 0);
  }
}

}  // namespace
