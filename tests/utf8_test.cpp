// Reading UTF-8 characters into the internal form and writing words back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "utf8.h"

namespace {

// Letters come back as their Kamenický byte, ASCII as itself, anything else as 0xFF. The length
// says where decoding goes on: a well-formed character counts whole even when it is no letter, a
// malformed one counts one byte. So C3 before "a" gives length 1, and the "a" is read next on its
// own.
TEST(Utf8, DecodesCzechLettersAndRefusesEverythingElse) {
  struct Case {
    const char* name;
    std::string bytes;
    unsigned internal;
    std::size_t length;
  } cases[] = {
      {"ASCII letter", "a", 'a', 1},
      {"ASCII other", "%", '%', 1},
      {"zero byte", std::string(1, '\0'), 0, 1},
      {"small a acute", "\xC3\xA1", 0xA0, 2},
      {"capital C caron", "\xC4\x8C", 0x80, 2},
      {"small u ring", "\xC5\xAF", 0x96, 2},
      {"capital Z caron", "\xC5\xBD", 0x92, 2},
      {"small y acute", "\xC3\xBD", 0x98, 2},
      {"capital Y acute is no letter", "\xC3\x9D", 0xFF, 2},
      {"u umlaut is no letter", "\xC3\xBC", 0xFF, 2},
      {"em dash", "\xE2\x80\x94", 0xFF, 3},
      {"byte-order mark", "\xEF\xBB\xBF", 0xFF, 3},
      {"four-byte character", "\xF0\x9F\x98\x80", 0xFF, 4},
      {"lone continuation byte", "\xA1", 0xFF, 1},
      {"truncated sequence", "\xC3", 0xFF, 1},
      {"lead byte then ASCII", "\xC3" "a", 0xFF, 1},
      {"overlong slash", "\xC0\xAF", 0xFF, 1},
      {"overlong a acute", "\xE0\x83\xA1", 0xFF, 1},
      {"surrogate", "\xED\xA0\x80", 0xFF, 1},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0xFF, 1},
      {"invalid lead byte", "\xFF\x80", 0xFF, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No case expects 0, so a length left unset fails.
    std::size_t length = 0;
    unsigned internal = decode_utf8(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                    c.bytes.size(), length);
    EXPECT_EQ(internal, c.internal);
    EXPECT_EQ(length, c.length);
  }
}

TEST(Utf8, WritesInternalWordsAsUtf8) {
  std::string name = (std::filesystem::temp_directory_path() / "zorven-utf8-write").string();
  OutFile out;
  ASSERT_TRUE(out.open(name.c_str()));
  // The literal is split after \x80 because the "a" of "apek" is a hex digit and would be taken
  // into the escape.
  write_utf8(out, "\x80" "apek \x9F\x96\xA0\x91");
  // Output is buffered, so the file must be closed before it is read back.
  ASSERT_TRUE(out.close());
  std::ifstream in(name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), "Čapek ťůáž");
  std::filesystem::remove(name);
}

}  // namespace
