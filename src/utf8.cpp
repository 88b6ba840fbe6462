/*
 * Converts between UTF-8 and the one-byte internal form through two constant tables, both built
 * from the same letter list so that reading and writing agree. decode_utf8() answers ASCII at once
 * and otherwise has decode_code_point() validate the sequence before the code point is looked up.
 * The three writers share the other table and differ in where the bytes go and in how the text's
 * end is known. None of the functions tests use_utf8; choosing when to convert is left to the
 * caller.
 */
#include "utf8.h"

std::uint8_t use_utf8 = 0;

namespace {

struct CzechLetter {
  char32_t code_point;
  unsigned char kamenicky;
};

// The Czech letters beyond ASCII that the collation knows (there is no capital Ý).
constexpr CzechLetter kCzechLetters[] = {
    {U'á', 0xA0}, {U'č', 0x87}, {U'ď', 0x83}, {U'é', 0x82}, {U'ě', 0x88}, {U'í', 0xA1},
    {U'ň', 0xA4}, {U'ó', 0xA2}, {U'ř', 0xA9}, {U'š', 0xA8}, {U'ť', 0x9F}, {U'ú', 0xA3},
    {U'ů', 0x96}, {U'ý', 0x98}, {U'ž', 0x91}, {U'Á', 0x8F}, {U'Č', 0x80}, {U'Ď', 0x85},
    {U'É', 0x90}, {U'Ě', 0x89}, {U'Í', 0x8B}, {U'Ň', 0xA5}, {U'Ó', 0x95}, {U'Ř', 0x9E},
    {U'Š', 0x9B}, {U'Ť', 0x86}, {U'Ú', 0x97}, {U'Ů', 0xA6}, {U'Ž', 0x92},
};

// Every Czech letter beyond ASCII lies below U+0180: one table read per character.
constexpr char32_t kTableEnd = 0x180;

struct KamenickyTable {
  unsigned char byte[kTableEnd];
  // Every slot is filled with kNoLetter before the letters overwrite theirs. ASCII slots keep
  // kNoLetter too, which does no harm because decode_utf8() returns ASCII before the look-up.
  constexpr KamenickyTable() : byte() {
    for (char32_t c = 0; c < kTableEnd; ++c) byte[c] = kNoLetter;
    for (const CzechLetter& letter : kCzechLetters) byte[letter.code_point] = letter.kamenicky;
  }
};

constexpr KamenickyTable kKamenicky;

unsigned char kamenicky_of(char32_t code_point) {
  return code_point < kTableEnd ? kKamenicky.byte[code_point] : kNoLetter;
}

// How each internal byte is written under -u: a Czech letter as its two-byte
// sequence, every other byte as itself (ASCII, or a byte the tool never makes a
// word of).
struct Utf8Table {
  char bytes[256][2];
  unsigned char length[256];
  constexpr Utf8Table() : bytes(), length() {
    for (int c = 0; c < 256; ++c) {
      bytes[c][0] = static_cast<char>(c);
      length[c] = 1;
    }
    // Runs second, to replace the one-byte defaults. Two bytes suffice for code points from 0x80
    // to 0x7FF: U+010D gives 0xC0 | 4 = 0xC4 and 0x80 | 0x0D = 0x8D, stored at 0x87.
    for (const CzechLetter& letter : kCzechLetters) {
      bytes[letter.kamenicky][0] = static_cast<char>(0xC0 | (letter.code_point >> 6));
      bytes[letter.kamenicky][1] = static_cast<char>(0x80 | (letter.code_point & 0x3F));
      length[letter.kamenicky] = 2;
    }
  }
};

constexpr Utf8Table kUtf8;

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

bool decode_code_point(const unsigned char* bytes, std::size_t available, char32_t& code_point,
                       std::size_t& length) {
  const unsigned char lead = bytes[0];
  std::size_t size;
  char32_t value;
  char32_t smallest;
  if (lead < 0x80) {
    size = 1, value = lead, smallest = 0;
  } else if ((lead & 0xE0) == 0xC0) {
    size = 2, value = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    size = 3, value = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    size = 4, value = lead & 0x07, smallest = 0x10000;
  } else {
    return false;
  }
  // Has to precede the loop, which reads up to bytes[size - 1].
  if (available < size) return false;
  for (std::size_t i = 1; i < size; ++i) {
    if (!is_continuation(bytes[i])) return false;
    value = (value << 6) | (bytes[i] & 0x3F);
  }
  // The lower bound rejects overlong forms: C1 81 gives 0x41, below the 0x80 that two bytes
  // require.
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  code_point = value;
  length = size;
  return true;
}

unsigned char decode_utf8(const unsigned char* bytes, std::size_t available, std::size_t& length) {
  // Set first because a failed decode_code_point() leaves it untouched, so the caller then steps
  // over a single byte.
  length = 1;
  if (bytes[0] < 0x80) return bytes[0];
  char32_t code_point;
  if (!decode_code_point(bytes, available, code_point, length)) return kNoLetter;
  return kamenicky_of(code_point);
}

void write_utf8(OutFile& out, const char* internal) {
  // Tested here because put() does not check the error state itself.
  if (out.bad()) return;
  for (; *internal; ++internal) {
    const unsigned char byte = static_cast<unsigned char>(*internal);
    out.put(kUtf8.bytes[byte][0]);
    if (kUtf8.length[byte] == 2) out.put(kUtf8.bytes[byte][1]);
  }
}

void append_utf8(std::string& out, const char* internal, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char byte = static_cast<unsigned char>(internal[i]);
    out.append(kUtf8.bytes[byte], kUtf8.length[byte]);
  }
}

std::size_t utf8_into(char* to, std::size_t room, const char* internal) {
  std::size_t used = 0;
  for (; *internal; ++internal) {
    const unsigned char byte = static_cast<unsigned char>(*internal);
    const std::size_t length = kUtf8.length[byte];
    // The subtraction cannot wrap, since used never exceeds room.
    if (room - used < length) return 0;
    to[used] = kUtf8.bytes[byte][0];
    // For a one-byte character this stores the same byte again in the same place, which saves a
    // branch.
    to[used + length - 1] = kUtf8.bytes[byte][length - 1];
    used += length;
  }
  return used;
}
