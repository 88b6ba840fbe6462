// UTF-8 texts, chosen with the switch -u.
//
// Words are always held and compared in one internal 8-bit form: the bytes of the
// Kamenický code page that the collation knows. With -u, each UTF-8 sequence of a
// Czech letter is read as its Kamenický byte, and those bytes are written back as
// UTF-8 where the tool writes a word of its own (a key in the LW file or in a mark).
// Every other character, and every byte that is not part of a valid UTF-8 sequence,
// is no letter and passes through unchanged.
#ifndef ZORVEN_UTF8_H_
#define ZORVEN_UTF8_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "textstream.h"

/// Nonzero: texts are UTF-8 (switch -u); 0: 8-bit Kamenický texts (the default).
extern std::uint8_t use_utf8;

/// The internal byte given to a character that can be no letter.
constexpr unsigned char kNoLetter = 0xFF;

/// The code point of the UTF-8 sequence at `bytes` (`available` of them, at least 1)
/// and its length in bytes; false for an invalid, overlong or truncated sequence or
/// a surrogate, with nothing stored.
bool decode_code_point(const unsigned char* bytes, std::size_t available, char32_t& code_point,
                       std::size_t& length);

/// Reads the character at `bytes` (`available` of them, at least 1): stores its
/// length in bytes (1 for an invalid or truncated sequence, an overlong form or a
/// surrogate) and returns its internal byte: the ASCII byte itself, the Kamenický
/// byte of a Czech letter, or kNoLetter.
unsigned char decode_utf8(const unsigned char* bytes, std::size_t available, std::size_t& length);

/// Writes a text in the internal form as UTF-8.
void write_utf8(OutFile& out, const char* internal);
/// Writes the NUL-terminated text in the internal form at `internal` as UTF-8 into
/// `to`, which has room for `room` bytes: how many it wrote, or 0 (with `to` in any
/// state) when they do not fit.
std::size_t utf8_into(char* to, std::size_t room, const char* internal);
/// Appends the `length` bytes of a text in the internal form to `out` as UTF-8, as
/// write_utf8() writes them.
void append_utf8(std::string& out, const char* internal, std::size_t length);

#endif  // ZORVEN_UTF8_H_
