#include "csort.h"

std::uint8_t use_czech = 1;
LetterTest isletter = nullptr;
Comparison compare = nullptr;
Weight csztab[kUnitCount];

// The Czech alphabet in Kamenický bytes, lower-case half first. Vowels with accents
// share their base letter's group; č ď ň ř š ť ž and ch have groups of their own.
const char cstab[] =
    "a\xA0 b c \x87 d \x83 e\x82\x88 f g h ch i\xA1 j k l m n \xA4 o\xA2 p q r \xA9 "
    "s \xA8 t \x9F u\x96\xA3 v w x y\x98 z \x91 "
    "A\x8F B C \x80 D \x85 E\x90\x89 F G H CH I\x8B J K L M N \xA5 O\x95 P Q R \x9E "
    "S \x9B T \x86 U\xA6\x97 V W X Y Z \x92";

// A collation unit is one byte, or one of the digraphs ch (257) and CH/Ch (256);
// cH is no digraph. The byte after a c or C is read only to tell, so at most the
// terminating NUL is looked at; the NUL itself is the unit 0.
int getcschar(const char** p) {
  const unsigned char* at = reinterpret_cast<const unsigned char*>(*p);
  if (at[0] == 'c' && at[1] == 'h') {
    *p += 2;
    return kUnitSmallCh;
  }
  if (at[0] == 'C' && (at[1] == 'H' || at[1] == 'h')) {
    *p += 2;
    return kUnitCapitalCh;
  }
  *p += 1;
  return at[0];
}

namespace {

void build_weights() {
  for (Weight& w : csztab) w = Weight{0, 0};
  std::uint8_t primary = 1;
  std::uint8_t secondary = 0;
  const char* at = cstab;
  while (*at) {
    if (*at == ' ') {
      ++primary;
      secondary = 0;
      ++at;
      continue;
    }
    csztab[getcschar(&at)] = Weight{primary, secondary};
    ++secondary;
  }
}

}  // namespace

void initcs() {
  if (use_czech) build_weights();
  isletter = use_czech ? iscsletter : isenletter;
  compare = use_czech ? cscompare : encompare;
}

bool equality_form(const char* word, std::size_t length, char* form) {
  if (!use_czech) return false;
  std::size_t first = 0;
  while (first + 1 < length && !(word[first] == 'C' && word[first + 1] == 'h')) ++first;
  if (first + 1 >= length) return false;
  for (std::size_t i = 0; i < length; ++i)
    form[i] = (word[i] == 'h' && i > 0 && word[i - 1] == 'C') ? 'H' : word[i];
  return true;
}

// A word that ends early is padded with zeros: a shorter word comes first, as the
// comparisons have it, and no weight or byte of a word is 0.
std::uint64_t collation_prefix(const char* word) {
  std::uint64_t prefix = 0;
  int units = 0;
  if (!use_czech) {
    for (; units < 8 && *word; ++units, ++word)
      prefix = prefix << 8 | (*word == kTie ? 1 : static_cast<unsigned char>(*word));
  } else {
    for (; units < 8 && *word; ++units) {
      std::uint8_t primary = csztab[getcschar(&word)].primary;
      if (!primary) return 0;
      prefix = prefix << 8 | primary;
    }
  }
  return units ? prefix << (8 * (8 - units)) : 0;
}

std::uint8_t iscsletter(unsigned char c) { return csztab[c].primary; }

std::uint8_t isenletter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

int encompare(const char* a, const char* b) {
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
  while (*x && *x == *y) ++x, ++y;
  return unit_rank(*x) - unit_rank(*y);
}

namespace {

// Where two words first differ, at the start of a collation unit: equal bytes
// before it make equal units with no secondary difference, except that a c or C
// just before the first differing byte may begin a digraph in one word only.
std::size_t common_prefix(const unsigned char* a, const unsigned char* b) {
  std::size_t i = 0;
  while (a[i] && a[i] == b[i]) ++i;
  if (i > 0 && (a[i - 1] == 'c' || a[i - 1] == 'C')) --i;
  return i;
}

}  // namespace

// Units are compared by primary weight while both are letters; the first
// secondary difference is remembered and decides only when the words agree in
// every primary weight. A unit that is no letter (the end of a word among them)
// is compared by its code.
int cscompare(const char* a, const char* b) {
  std::size_t skipped = common_prefix(reinterpret_cast<const unsigned char*>(a),
                                      reinterpret_cast<const unsigned char*>(b));
  a += skipped;
  b += skipped;
  int secondary_difference = 0;
  while (*a || *b) {
    int ua = getcschar(&a);
    int ub = getcschar(&b);
    const Weight wa = csztab[ua];
    const Weight wb = csztab[ub];
    if (wa.primary && wb.primary) {
      int primary_difference = wa.primary - wb.primary;
      if (primary_difference) return primary_difference;
      if (!secondary_difference) secondary_difference = wa.secondary - wb.secondary;
    } else if (ua != ub) {
      return unit_rank(ua) - unit_rank(ub);
    }
  }
  return secondary_difference;
}
