#include "czechkey.h"

#include <cstdint>

namespace {

// The 31 primary letters, by place in the alphabet.
constexpr int kPlaceOfC = 2, kPlaceOfCaronC = 3, kPlaceOfH = 8, kPlaceOfCh = 9;
constexpr int kPlaceOfR = 19, kPlaceOfCaronR = 20, kPlaceOfCaronS = 22, kPlaceOfZ = 29,
              kPlaceOfCaronZ = 30;

// What a byte of a decoded text is to the key.
struct ByteClass {
  std::int8_t place = -1;     // place of its letter in the alphabet; -1 for no letter
  char secondary = '0';       // its accent
  bool capital = false;
};

struct ByteTable {
  ByteClass of[256];
  constexpr void set(unsigned char byte, int place, char secondary, bool capital) {
    of[byte].place = static_cast<std::int8_t>(place);
    of[byte].secondary = secondary;
    of[byte].capital = capital;
  }
  // The ASCII letter `small` has this place: a b c | d e f g h | i ... r | s | t ... z.
  static constexpr int place_of_ascii(char small) {
    int place = small - 'a';
    if (small > 'c') ++place;  // č
    if (small > 'h') ++place;  // ch
    if (small > 'r') ++place;  // ř
    if (small > 's') ++place;  // š
    return place;
  }
  constexpr void set_pair(unsigned char small, unsigned char capital, int place, char secondary) {
    set(small, place, secondary, false);
    set(capital, place, secondary, true);
  }
  constexpr ByteTable() {
    for (char c = 'a'; c <= 'z'; ++c)
      set_pair(static_cast<unsigned char>(c), static_cast<unsigned char>(c - 'a' + 'A'), place_of_ascii(c),
               '0');
    // The Kamenický bytes of the Czech letters (utf8.cpp names them).
    set_pair(0xA0, 0x8F, place_of_ascii('a'), '1');  // á Á
    set_pair(0x87, 0x80, kPlaceOfCaronC, '0');       // č Č
    set_pair(0x83, 0x85, place_of_ascii('d'), '1');  // ď Ď
    set_pair(0x82, 0x90, place_of_ascii('e'), '1');  // é É
    set_pair(0x88, 0x89, place_of_ascii('e'), '2');  // ě Ě
    set_pair(0xA1, 0x8B, place_of_ascii('i'), '1');  // í Í
    set_pair(0xA4, 0xA5, place_of_ascii('n'), '1');  // ň Ň
    set_pair(0xA2, 0x95, place_of_ascii('o'), '1');  // ó Ó
    set_pair(0xA9, 0x9E, kPlaceOfCaronR, '0');       // ř Ř
    set_pair(0xA8, 0x9B, kPlaceOfCaronS, '0');       // š Š
    set_pair(0x9F, 0x86, place_of_ascii('t'), '1');  // ť Ť
    set_pair(0xA3, 0x97, place_of_ascii('u'), '1');  // ú Ú
    set_pair(0x96, 0xA6, place_of_ascii('u'), '2');  // ů Ů
    set_pair(0x98, 0x9D, place_of_ascii('y'), '1');  // ý Ý
    set_pair(0x91, 0x92, kPlaceOfCaronZ, '0');       // ž Ž
  }
};

constexpr ByteTable kBytes;

static_assert(ByteTable::place_of_ascii('c') == kPlaceOfC && ByteTable::place_of_ascii('h') == kPlaceOfH &&
                  ByteTable::place_of_ascii('r') == kPlaceOfR && ByteTable::place_of_ascii('z') == kPlaceOfZ,
              "the alphabet's places");

// The code of each letter by its place: its ASCII letter, and for c, h, r, s and z
// a digit behind it that puts č after every c-word, ch after every h-word, and so on.
constexpr const char* kCodes[] = {"a", "b", "c0", "c1", "d", "e", "f",  "g",  "h0", "h1", "i",
                                  "j", "k", "l",  "m",  "n", "o", "p",  "q",  "r0", "r1", "s0",
                                  "s1", "t", "u", "v",  "w", "x", "y",  "z0", "z1"};
static_assert(sizeof kCodes / sizeof kCodes[0] == kPlaceOfCaronZ + 1, "a code for every letter");

// Writes the code of the letter at `place` at `to`; returns the end of it.
char* put_place(char* to, int place) {
  for (const char* code = kCodes[place]; *code; ++code) *to++ = *code;
  return to;
}

void put_place(std::string& code, int place) {
  char bytes[2];
  code.append(bytes, static_cast<std::size_t>(put_place(bytes, place) - bytes));
}

bool is_separator(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '~'; }

const ByteClass& class_of(unsigned char c) { return kBytes.of[c]; }

// True when the bytes at `at` are c or C and h or H: the letter ch.
bool is_ch(std::string_view text, std::size_t at) {
  return at + 1 < text.size() && class_of(static_cast<unsigned char>(text[at])).place == kPlaceOfC &&
         class_of(static_cast<unsigned char>(text[at])).secondary == '0' &&
         class_of(static_cast<unsigned char>(text[at + 1])).place == kPlaceOfH;
}

// The end of the part from `start` to `end` without its trailing plain marks.
char* drop_plain_marks(char* start, char* end) {
  while (end != start && end[-1] == '0') --end;
  return end;
}

}  // namespace

// The parts are written through pointers into blocks made large enough at the
// start (a unit gives at most two bytes to each part), as this runs for every level
// of every entry.
void make_czech_key(std::string_view decoded, std::string& key, KeyScratch& scratch) {
  const std::size_t room = 2 * decoded.size() + 2;
  key.resize(room + 1);  // one byte for the dot of digits alone
  scratch.secondary.resize(room);
  scratch.tertiary.resize(room);
  char* primary = key.data();
  char* const primary_start = primary;
  char* secondary = scratch.secondary.data();
  char* const secondary_start = secondary;
  char* tertiary = scratch.tertiary.data();
  char* const tertiary_start = tertiary;
  bool blank_pending = false;
  bool digits_alone = true;
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(decoded[i]);
    const ByteClass& letter = class_of(c);
    const bool digit = c >= '0' && c <= '9';
    if (letter.place < 0 && !digit) {
      if (is_separator(c)) blank_pending = primary != primary_start;
      continue;
    }
    if (blank_pending) *primary++ = '/', digits_alone = false;
    blank_pending = false;
    if (digit) {
      *primary++ = static_cast<char>(c);
      continue;
    }
    digits_alone = false;
    if (is_ch(decoded, i)) {
      primary = put_place(primary, kPlaceOfCh);
      *secondary++ = '0';
      *tertiary++ = letter.capital ? '1' : '0';
      *tertiary++ = class_of(static_cast<unsigned char>(decoded[++i])).capital ? '1' : '0';
    } else {
      primary = put_place(primary, letter.place);
      *secondary++ = letter.secondary;
      *tertiary++ = letter.capital ? '1' : '0';
    }
  }
  if (primary == primary_start)
    *primary++ = '.';
  else if (digits_alone)
    *primary++ = '.';  // digits alone would be compared as a number
  key.resize(static_cast<std::size_t>(primary - primary_start));
  secondary = drop_plain_marks(secondary_start, secondary);
  tertiary = drop_plain_marks(tertiary_start, tertiary);
  if (secondary != secondary_start || tertiary != tertiary_start)
    (key += '.').append(secondary_start, static_cast<std::size_t>(secondary - secondary_start));
  if (tertiary != tertiary_start)
    (key += '.').append(tertiary_start, static_cast<std::size_t>(tertiary - tertiary_start));
}

std::string czech_key(std::string_view decoded) {
  std::string key;
  KeyScratch scratch;
  make_czech_key(decoded, key, scratch);
  return key;
}

LetterGroup letter_group(std::string_view decoded) {
  // The alphabet by place, the letters with a caron and ch marked by a capital.
  static constexpr char kAlphabet[] = "abcCdefghHijklmnopqrRsStuvwxyzZ";
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(decoded[i]);
    const int place = class_of(c).place;
    if (c >= '0' && c <= '9') break;
    if (place < 0) continue;
    LetterGroup group;
    const int group_place = is_ch(decoded, i) ? kPlaceOfCh : place;
    put_place(group.key, group_place);
    switch (group_place) {
      case kPlaceOfCaronC: group.heading = "\\v{C}"; break;
      case kPlaceOfCh: group.heading = "Ch"; break;
      case kPlaceOfCaronR: group.heading = "\\v{R}"; break;
      case kPlaceOfCaronS: group.heading = "\\v{S}"; break;
      case kPlaceOfCaronZ: group.heading = "\\v{Z}"; break;
      default: group.heading = std::string(1, static_cast<char>(kAlphabet[group_place] - 'a' + 'A'));
    }
    return group;
  }
  return {".", "0--9"};
}
