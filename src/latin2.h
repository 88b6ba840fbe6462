// ISO-8859-2 texts, chosen with the switch -2.
//
// Words are held in the internal form of the Kamenický code page (utf8.h). With -2
// the stream layer turns every byte it reads through one table and every byte it
// writes through its inverse: the Czech letters of ISO-8859-2 become their Kamenický
// bytes, and back. The table is a permutation of the 256 bytes: ASCII stays itself,
// each byte that is no Czech letter in ISO-8859-2 gets one that is no letter in the
// internal form, so every other byte comes back out of a run unchanged, and a
// Latin-2 book is listed and marked with the words of its Kamenický copy.
#ifndef ZORVEN_LATIN2_H_
#define ZORVEN_LATIN2_H_

#include <cstddef>
#include <cstdint>

/// Nonzero: texts are ISO-8859-2 (switch -2); set by the driver before any file is read.
extern std::uint8_t use_latin2;

/// The internal byte of an ISO-8859-2 byte.
unsigned char latin2_to_internal(unsigned char byte);
/// The ISO-8859-2 byte of an internal byte; the inverse of latin2_to_internal().
unsigned char internal_to_latin2(unsigned char byte);

/// Turns `count` bytes in place from ISO-8859-2 into the internal form, or back.
void latin2_in_place_to_internal(char* bytes, std::size_t count);
void internal_in_place_to_latin2(char* bytes, std::size_t count);

#endif  // ZORVEN_LATIN2_H_
