// Classes of ASCII bytes, as TeX's syntax, the rules file and the command line are
// read by them; shared by every reader of those. Which bytes are letters of words is
// the collation's to say (csort.h: isletter, is_word_letter).
#ifndef ZORVEN_CHARCLASS_H_
#define ZORVEN_CHARCLASS_H_

#include <cstdint>

inline bool is_ascii_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_digit(int c) { return c >= '0' && c <= '9'; }
/// A blank or a tab.
inline bool is_blank(int c) { return c == ' ' || c == '\t'; }
/// TeX's white space: blanks, tabs, line feeds, vertical tabs and form feeds.
inline bool is_white(int c) { return is_blank(c) || c == '\n' || c == '\v' || c == '\f'; }
/// The lower-case form of an ASCII capital; any other byte unchanged.
inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
/// How many of the eight bytes of `eight` (the first in its lowest byte) are ASCII
/// letters before the first that is none; 8 when all are. Each byte's top bit tells
/// at once whether, with its case bit set, it lies from 'a' to 'z' and had no top
/// bit of its own.
inline unsigned ascii_letters_before_other(std::uint64_t eight) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
  constexpr std::uint64_t kTops = 0x8080808080808080u;
  const std::uint64_t folded = (eight | 0x2020202020202020u) & kLow7;
  const std::uint64_t from_a = (folded + 0x1F1F1F1F1F1F1F1Fu) & kTops;  // >= 'a'
  const std::uint64_t past_z = (folded + 0x0505050505050505u) & kTops;  // > 'z'
  const std::uint64_t others = ~(from_a & ~past_z & ~eight) & kTops;
  return others ? static_cast<unsigned>(__builtin_ctzll(others)) / 8 : 8;
}

#endif  // ZORVEN_CHARCLASS_H_
