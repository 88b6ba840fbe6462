#include "latin2.h"

std::uint8_t use_latin2 = 0;

namespace {

struct LetterBytes {
  unsigned char latin2;
  unsigned char kamenicky;
};

// The Czech letters beyond ASCII in both code pages (utf8.cpp names them), Ý too.
constexpr LetterBytes kLetters[] = {
    {0xE1, 0xA0}, {0xE8, 0x87}, {0xEF, 0x83}, {0xE9, 0x82}, {0xEC, 0x88}, {0xED, 0xA1},
    {0xF2, 0xA4}, {0xF3, 0xA2}, {0xF8, 0xA9}, {0xB9, 0xA8}, {0xBB, 0x9F}, {0xFA, 0xA3},
    {0xF9, 0x96}, {0xFD, 0x98}, {0xBE, 0x91}, {0xC1, 0x8F}, {0xC8, 0x80}, {0xCF, 0x85},
    {0xC9, 0x90}, {0xCC, 0x89}, {0xCD, 0x8B}, {0xD2, 0xA5}, {0xD3, 0x95}, {0xD8, 0x9E},
    {0xA9, 0x9B}, {0xAB, 0x86}, {0xDA, 0x97}, {0xD9, 0xA6}, {0xAE, 0x92}, {0xDD, 0x9D},
    // and ä ö ü Ä Ö Ü, which the Kamenický code page holds too
    {0xE4, 0x84}, {0xF6, 0x94}, {0xFC, 0x81}, {0xC4, 0x8E}, {0xD6, 0x99}, {0xDC, 0x9A},
};

// The letters map to their Kamenický bytes; the remaining bytes, in ascending order,
// to the remaining internal bytes in ascending order (ASCII onto itself).
struct Tables {
  unsigned char to_internal[256];
  unsigned char to_latin2[256];
  constexpr Tables() : to_internal(), to_latin2() {
    bool source_taken[256] = {};
    bool target_taken[256] = {};
    for (const LetterBytes& letter : kLetters) {
      to_internal[letter.latin2] = letter.kamenicky;
      source_taken[letter.latin2] = true;
      target_taken[letter.kamenicky] = true;
    }
    int target = 0;
    for (int source = 0; source < 256; ++source) {
      if (source_taken[source]) continue;
      while (target_taken[target]) ++target;
      to_internal[source] = static_cast<unsigned char>(target++);
    }
    for (int byte = 0; byte < 256; ++byte) to_latin2[to_internal[byte]] = static_cast<unsigned char>(byte);
  }
};

constexpr Tables kTables;

}  // namespace

unsigned char latin2_to_internal(unsigned char byte) { return kTables.to_internal[byte]; }
unsigned char internal_to_latin2(unsigned char byte) { return kTables.to_latin2[byte]; }

void latin2_in_place_to_internal(char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    bytes[i] = static_cast<char>(kTables.to_internal[static_cast<unsigned char>(bytes[i])]);
}

void internal_in_place_to_latin2(char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    bytes[i] = static_cast<char>(kTables.to_latin2[static_cast<unsigned char>(bytes[i])]);
}
