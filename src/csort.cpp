#include "csort.h"

#include <vector>

std::uint8_t use_czech = 1;
LetterTest isletter = nullptr;
Comparison compare = nullptr;

namespace collation_detail {
Collation in_force;
}

// The Czech alphabet in Kamenický bytes, lower-case half first. Vowels with accents
// share their base letter's group; č ď ň ř š ť ž and ch have groups of their own.
// The capitals' half lists its groups in the order of the small letters', member for
// member, which gives the letter case: Y stands alone, as Ý is no letter.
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

// ---------------------------------------------------------------------------
// Building a collation

namespace {

// The groups of the collation text, in order, each as its units in order.
std::vector<std::vector<int>> collation_groups() {
  std::vector<std::vector<int>> groups(1);
  for (const char* at = cstab; *at;) {
    if (*at == ' ') {
      groups.emplace_back();
      ++at;
    } else {
      groups.back().push_back(getcschar(&at));
    }
  }
  return groups;
}

}  // namespace

Collation::Collation(bool czech) : czech_(czech) {
  for (int unit = 0; unit < kUnitCount; ++unit) lower_[unit] = upper_[unit] = static_cast<std::uint16_t>(unit);
  if (czech) {
    build_weights();
    build_czech_case();
  } else {
    build_ascii_case();
  }
}

// Each blank opens the next group: the first group has primary weight 1, and each
// member its place within its group as its secondary weight.
void Collation::build_weights() {
  const std::vector<std::vector<int>> groups = collation_groups();
  for (std::size_t group = 0; group < groups.size(); ++group)
    for (std::size_t place = 0; place < groups[group].size(); ++place)
      weights_[groups[group][place]] =
          Weight{static_cast<std::uint8_t>(group + 1), static_cast<std::uint8_t>(place)};
}

// The small letters' groups are the first half of the table, the capitals' the
// second, in the same order; members at the same place are the two forms of one
// letter.
void Collation::build_czech_case() {
  const std::vector<std::vector<int>> groups = collation_groups();
  const std::size_t half = groups.size() / 2;
  for (std::size_t group = 0; group < half; ++group) {
    const std::vector<int>& small = groups[group];
    const std::vector<int>& capital = groups[group + half];
    for (std::size_t place = 0; place < small.size() && place < capital.size(); ++place) {
      if ((small[place] < 256) != (capital[place] < 256)) continue;
      lower_[capital[place]] = static_cast<std::uint16_t>(small[place]);
      upper_[small[place]] = static_cast<std::uint16_t>(capital[place]);
    }
  }
}

void Collation::build_ascii_case() {
  for (int c = 'A'; c <= 'Z'; ++c) {
    lower_[c] = static_cast<std::uint16_t>(c - 'A' + 'a');
    upper_[c - 'A' + 'a'] = static_cast<std::uint16_t>(c);
  }
}

void initcs() {
  collation_detail::in_force = Collation(use_czech != 0);
  isletter = use_czech ? iscsletter : isenletter;
  compare = use_czech ? cscompare : encompare;
}

// ---------------------------------------------------------------------------
// Equal words and sort keys

bool Collation::equality_form(const char* word, std::size_t length, char* form) const {
  if (!czech_) return false;
  std::size_t first = 0;
  while (first + 1 < length && !(word[first] == 'C' && word[first + 1] == 'h')) ++first;
  if (first + 1 >= length) return false;
  for (std::size_t i = 0; i < length; ++i)
    form[i] = (word[i] == 'h' && i > 0 && word[i - 1] == 'C') ? 'H' : word[i];
  return true;
}

// A word that ends early is padded with zeros: a shorter word comes first, as the
// comparisons have it, and no weight or byte of a word is 0.
std::uint64_t Collation::prefix(const char* word) const {
  std::uint64_t prefix = 0;
  int units = 0;
  if (!czech_) {
    for (; units < 8 && *word; ++units, ++word)
      prefix = prefix << 8 | (*word == kTie ? 1 : static_cast<unsigned char>(*word));
  } else {
    for (; units < 8 && *word; ++units) {
      std::uint8_t primary = weights_[getcschar(&word)].primary;
      if (!primary) return 0;
      prefix = prefix << 8 | primary;
    }
  }
  return units ? prefix << (8 * (8 - units)) : 0;
}

// ---------------------------------------------------------------------------
// The letter tests and the comparisons

std::uint8_t iscsletter(unsigned char c) { return collation_detail::in_force.weight(c).primary; }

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
int Collation::compare_czech(const char* a, const char* b) const {
  std::size_t skipped = common_prefix(reinterpret_cast<const unsigned char*>(a),
                                      reinterpret_cast<const unsigned char*>(b));
  a += skipped;
  b += skipped;
  int secondary_difference = 0;
  while (*a || *b) {
    int ua = getcschar(&a);
    int ub = getcschar(&b);
    const Weight wa = weights_[ua];
    const Weight wb = weights_[ub];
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

int cscompare(const char* a, const char* b) { return collation_detail::in_force.compare_czech(a, b); }
