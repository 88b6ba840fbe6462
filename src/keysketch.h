// A sketch of a set of keys: a few kilobytes that stay in the processor's cache and
// turn most words that are not in the set away at once, before they are even copied.
//
// Each key sets two bits, at two places of a hash of its length and its first two
// and last two bytes; a word whose two bits are not both set is not in the set. The
// test needs no NUL behind the word. Words equal by the active comparison get the
// same bits: they have the same length and differ at most in an 'h' written 'H'
// after a 'C' (Czech "Ch" and "CH" are one letter), and the bytes are taken in the
// small letters of the run's collation (csort.h). The same holds of the UTF-8 forms
// of words (utf8.h), which differ only where the internal forms do: a sketch of the
// keys' UTF-8 forms tests words as a UTF-8 text holds them. The rules must not
// change while a sketch is in use.
#ifndef ZORVEN_KEYSKETCH_H_
#define ZORVEN_KEYSKETCH_H_

#include <cstddef>
#include <cstdint>

#include "csort.h"

class KeySketch {
 public:
  /// Puts the key of `length` bytes into the set.
  void add(const char* key, std::size_t length) {
    std::uint64_t mixed = hash(key, length);
    set_bit(mixed >> (64 - kBits));
    set_bit(mixed >> 32 & kMask);
  }
  /// False for most words that are not in the set, true for every one that is.
  bool may_hold(const char* bytes, std::size_t length) const {
    std::uint64_t mixed = hash(bytes, length);
    return has_bit(mixed >> (64 - kBits)) && has_bit(mixed >> 32 & kMask);
  }

 private:
  static constexpr unsigned kBits = 16;
  static constexpr std::uint64_t kMask = (std::uint64_t{1} << kBits) - 1;

  static std::uint64_t hash(const char* word, std::size_t length) {
    if (length == 0) return 0;
    const Collation& rules = collation();
    auto byte = [word, &rules](std::size_t i) {
      return std::uint32_t{rules.lower(static_cast<unsigned char>(word[i]))};
    };
    std::size_t second = length > 1 ? 1 : 0;  // a one-byte word: its byte four times
    std::uint32_t ends =
        byte(0) | byte(second) << 8 | byte(length - 1 - second) << 16 | byte(length - 1) << 24;
    std::uint64_t mixed = ends | std::uint64_t{length} << 32;
    return mixed * 0x9E3779B97F4A7C15u;
  }
  bool has_bit(std::uint64_t bit) const { return bits_[bit / 64] >> (bit % 64) & 1; }
  void set_bit(std::uint64_t bit) { bits_[bit / 64] |= std::uint64_t{1} << (bit % 64); }

  std::uint64_t bits_[(std::size_t{1} << kBits) / 64] = {};
};

#endif  // ZORVEN_KEYSKETCH_H_
