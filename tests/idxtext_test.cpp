// The letters of an index entry's text: every encoding and the accent macros give
// one decoded text, and so one key.
#include <gtest/gtest.h>

#include <string>

#include "czechkey.h"
#include "idxtext.h"
#include "latin2.h"

namespace {

// The parameter is a copy, so it can be converted in place. The result is in the internal encoding
// and is therefore decoded with the UTF-8 flag off.
std::string latin2_as_internal(std::string bytes) {
  latin2_in_place_to_internal(bytes.data(), bytes.size());
  return bytes;
}

// The key of the UTF-8 spelling is the reference, and the other spellings must reach the same key.
// The keys themselves are not written out here.
TEST(IndexText, EveryEncodingGivesOneKey) {
  struct Case {
    const char* name;
    std::string utf8;
    // Some literals are split after a hex escape because such an escape takes in every hex digit
    // that follows: in `\x87as` the `a` would become part of the number. Before an `m` no split is
    // needed.
    std::string kamenicky;
    std::string latin2;
    // Plain ASCII, which reads the same with the UTF-8 flag on or off; that is why this column is
    // decoded both ways.
    std::string macros;
  } cases[] = {
      {"c caron", "čas", "\x87" "as", "\xE8" "as", "\\v cas"},
      {"braced caron", "Čech", "\x80" "ech", "\xC8" "ech", "\\v{C}ech"},
      {"grouped caron", "řeka", "\xA9" "eka", "\xF8" "eka", "{\\v r}eka"},
      {"dotless i in IeC", "Řím", "\x9E\xA1m", "\xD8\xEDm", "\\v R\\IeC {\\'\\i }m"},
      {"braced dotless i", "síla", "s\xA1la", "s\xEDla", "s\\'{\\i}la"},
      {"acute", "žába", "\x91\xA0" "ba", "\xBE\xE1" "ba", "\\v z\\'aba"},
      {"ring", "kůň", "k\x96\xA4", "k\xF9\xF2", "k\\r u\\v n"},
      {"IeC caron", "ďábel", "\x83\xA0" "bel", "\xEF\xE1" "bel", "\\IeC {\\v d}\\'abel"},
      {"capital Y acute", "Ý", "\x9D", "\xDD", "\\'Y"},
      {"capital U ring", "Ů", "\xA6", "\xD9", "\\r{U}"},
      {"u umlaut", "Müller", "M\x81ller", "M\xFCller", "M\\\"uller"},
      {"capital O umlaut", "Öl", "\x99l", "\xD6l", "\\\"Ol"},
  };
  for (const Case& c : cases) {
    const std::string key = czech_key(decode_entry_text(c.utf8, true));
    EXPECT_EQ(czech_key(decode_entry_text(c.kamenicky, false)), key) << c.name << " Kamenický";
    EXPECT_EQ(czech_key(decode_entry_text(latin2_as_internal(c.latin2), false)), key) << c.name << " Latin-2";
    EXPECT_EQ(czech_key(decode_entry_text(c.macros, false)), key) << c.name << " macros";
    EXPECT_EQ(czech_key(decode_entry_text(c.macros, true)), key) << c.name << " macros in UTF-8";
  }
}

// The raw text is read as UTF-8 but the result is in the internal encoding: the quoted two-byte
// letter C4 8D comes out as the single byte 87. A lone C3, which starts a sequence that never
// ends, becomes FF.
TEST(IndexText, CommandsGroupsAndQuotes) {
  struct Case {
    const char* name;
    std::string raw;
    std::string decoded;
  } cases[] = {
      {"a command on a group gives the group", "\\emph{x}y", "xy"},
      {"a command without a group gives its name", "\\TeX{} book", "TeX book"},
      {"blanks after a control word go", "\\TeX book", "TeXbook"},
      {"control space is a blank", "\\TeX\\ book", "TeX book"},
      {"the tie LaTeX writes is a blank", "Karel\\nobreakspace {}IV.", "Karel IV."},
      {"braces go", "{a}{{b}}", "ab"},
      {"an accent on no letter is dropped", "\\v{}a", "a"},
      {"an umlaut keeps its letter", "M\\\"uller", "Muller"},
      {"the quote goes, the byte stays", "a\"!b", "a!b"},
      {"a quoted brace stays", "a\"{b", "a{b"},
      {"a quoted letter is a letter", "\"\xC4\x8D", "\x87"},
      {"a backslash at the end", "a\\", "a"},
      {"a quote at the end", "a\"", "a"},
      {"an accent at the end", "a\\v", "a"},
      {"not UTF-8 under -u", "a\xC3", "a\xFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_entry_text(c.raw, true), c.decoded) << c.name;
}

// The notation is turned into bytes before UTF-8 is decoded: `^^c4^^8d` gives C4 8D, and these two
// give 87. It takes two lowercase hex digits; anything else stays as written.
TEST(IndexText, BytesInTexNotation) {
  struct Case {
    const char* name;
    std::string raw;
    bool utf8;
    std::string decoded;
  } cases[] = {
      {"a Kamenický byte", "^^87as", false, "\x87" "as"},
      {"the bytes of a UTF-8 letter", "^^c4^^8das", true, "\x87" "as"},
      {"capital hex digits are no notation", "^^C4", false, "^^C4"},
      {"too short at the end", "a^^8", false, "a^^8"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_entry_text(c.raw, c.utf8), c.decoded) << c.name;
}

TEST(Latin2, TheTableIsAPermutationThatKeepsAscii) {
  // Indexed by the internal byte. When 256 inputs give no value twice, every value has been
  // reached, so no second pass over the array is needed.
  bool seen[256] = {};
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would not
  // end.
  for (int byte = 0; byte < 256; ++byte) {
    const unsigned char internal = latin2_to_internal(static_cast<unsigned char>(byte));
    EXPECT_FALSE(seen[internal]) << byte;
    seen[internal] = true;
    EXPECT_EQ(internal_to_latin2(internal), byte);
    // Backslashes, braces and the other ASCII bytes of TeX syntax must mean the same after
    // conversion.
    if (byte < 0x80) {
      EXPECT_EQ(internal, byte);
    }
  }
}

}  // namespace
