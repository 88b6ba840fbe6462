// What the fuzz targets share: the mode byte, the scratch files, the text-mode
// rules as plain string functions, a model of the TeX scanner, and the check macro.
//
// The mode byte is the first byte of every input; the rest is the payload.
//   bit 0        0: Czech rules, 1: English rules
//   bit 1        UTF-8 texts
//   bits 2 to 4  all set: the payload is repeated until the file is larger than the
//                64 KiB block of the streams, so that block refills, bytes kept
//                across a refill and carriage returns or a byte 26 met in a later
//                block are reached from short inputs (such inputs cost some hundred
//                times a short one, hence the three bits)
//   bits 5, 6    the shape of the word list, for the targets that say so: 2 (as in
//                every printable seed, '@' to '_') the tool's own; 0, 1, 3 small
//                lists that must grow many times
//   bit 7        TeX-aware scanning (-l), for the targets that say so
#ifndef ZORVEN_FUZZ_SUPPORT_H_
#define ZORVEN_FUZZ_SUPPORT_H_

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "csort.h"
#include "utf8.h"

namespace fuzz {

// Where check failures are reported: the standard error stream as it was when the
// process started, even if a target later silences the tool's own messages.
inline std::FILE*& report_stream() {
  static std::FILE* stream = stderr;
  return stream;
}

[[noreturn]] inline void check_failed(const char* what, const char* file, int line) {
  std::fprintf(report_stream(), "\nFUZZ CHECK FAILED: %s (%s:%d)\n", what, file, line);
  std::fflush(report_stream());
  std::abort();
}

}  // namespace fuzz

// A failed check aborts, which libFuzzer reports as a crash and saves the input of.
#define FUZZ_CHECK(condition) \
  ((condition) ? (void)0 : ::fuzz::check_failed(#condition, __FILE__, __LINE__))

namespace fuzz {

struct Mode {
  bool czech = true;
  bool utf8 = false;
  bool stretch = false;
  int list_shape = 2;
  bool latex = false;
};

// Splits the input into the mode and the payload; false for the empty input.
inline bool split_input(const std::uint8_t* data, std::size_t size, Mode& mode,
                        std::string& payload) {
  if (size == 0) return false;
  mode.czech = (data[0] & 0x01) == 0;
  mode.utf8 = (data[0] & 0x02) != 0;
  mode.stretch = (data[0] & 0x1C) == 0x1C;
  mode.list_shape = (data[0] >> 5) & 3;
  mode.latex = (data[0] & 0x80) != 0;
  payload.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
  return true;
}

// Sets the tool's rules: letters and order, and the text encoding.
inline void apply_rules(bool czech, bool utf8) {
  use_czech = czech ? 1 : 0;
  use_utf8 = utf8 ? 1 : 0;
  initcs();
}

// The payload repeated until it is larger than the streams' block by a margin.
inline std::string stretched(const std::string& payload) {
  constexpr std::size_t kPast = 64 * 1024 + 4096;
  if (payload.empty()) return payload;
  std::string out;
  out.reserve(kPast + payload.size());
  while (out.size() <= kPast) out += payload;
  return out;
}

inline const std::string& scratch_dir();

// Removes the scratch directory at a normal exit (a crash leaves it, with the
// files of the failing input).
inline void remove_scratch_dir() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch_dir(), ignored);
}

// A short scratch directory of this process, made once: the tool refuses file
// names of 80 characters or more, so the directory must leave room for them.
inline const std::string& scratch_dir() {
  // Never destroyed: the removal at exit still needs it.
  static const std::string& dir = *new std::string([] {
    std::string base = "/dev/shm";
    struct stat info;
    if (::stat(base.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        ::access(base.c_str(), W_OK) != 0)
      base = "/tmp";
    std::string made = base + "/zf-" + std::to_string(::getpid());
    if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
      std::fprintf(report_stream(), "cannot make the scratch directory %s\n", made.c_str());
      std::abort();
    }
    return made;
  }());
  static const bool removal_registered = std::atexit(remove_scratch_dir) == 0;
  (void)removal_registered;
  return dir;
}

// The path of a scratch file of this process.
inline std::string scratch_path(const char* name) { return scratch_dir() + "/" + name; }

// Writes the bytes to the file, replacing it; a harness failure aborts.
inline void write_file(const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
      std::fclose(file) != 0) {
    std::fprintf(report_stream(), "cannot write the scratch file %s\n", path.c_str());
    std::abort();
  }
}

// The whole file; a harness failure aborts.
inline std::string read_file(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    std::fprintf(report_stream(), "cannot read the scratch file %s\n", path.c_str());
    std::abort();
  }
  std::string bytes;
  char block[4096];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;)
    bytes.append(block, got);
  std::fclose(file);
  return bytes;
}

// What the tool's reader makes of the bytes of a file: every carriage return
// dropped, nothing from the first byte 26 on.
inline std::string as_read(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    if (c == '\x1A') break;
    if (c != '\r') text += c;
  }
  return text;
}

// What the tool's writer puts in a file for the text: each line feed as CR LF.
inline std::string as_written(const std::string& text) {
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

inline bool is_letter_byte(unsigned char c) { return c != 0 && isletter(c) != 0; }

inline bool all_letters(const std::string& word) {
  for (char c : word)
    if (!is_letter_byte(static_cast<unsigned char>(c))) return false;
  return true;
}

// The spelling that decides equality of two words by the active rules. English:
// the bytes. Czech: every letter is its own collation unit except the digraphs,
// and CH and Ch are one unit, so two words are equal exactly when their bytes
// are equal once every CH is spelled Ch (a C always begins a unit, so every CH in
// a word is that digraph).
inline std::string canonical(const std::string& word) {
  if (!use_czech) return word;
  std::string out = word;
  for (std::size_t i = 0; i + 1 < out.size(); ++i)
    if (out[i] == 'C' && out[i + 1] == 'H') out[i + 1] = 'h';
  return out;
}

// One character of a text as the tool reads it: its internal byte (the byte
// itself in 8-bit texts) and its length in bytes.
struct Character {
  unsigned char internal;
  std::size_t length;
};

// The Czech letters beyond ASCII with their Kamenický bytes, the internal form
// of words under UTF-8 texts.
struct KamenickyLetter {
  char32_t code_point;
  unsigned char byte;
};
constexpr KamenickyLetter kKamenicky[] = {
    {0xE1, 0xA0}, {0x10D, 0x87}, {0x10F, 0x83}, {0xE9, 0x82}, {0x11B, 0x88}, {0xED, 0xA1},
    {0x148, 0xA4}, {0xF3, 0xA2}, {0x159, 0xA9}, {0x161, 0xA8}, {0x165, 0x9F}, {0xFA, 0xA3},
    {0x16F, 0x96}, {0xFD, 0x98}, {0x17E, 0x91}, {0xC1, 0x8F}, {0x10C, 0x80}, {0x10E, 0x85},
    {0xC9, 0x90}, {0x11A, 0x89}, {0xCD, 0x8B}, {0x147, 0xA5}, {0xD3, 0x95}, {0x158, 0x9E},
    {0x160, 0x9B}, {0x164, 0x86}, {0xDA, 0x97}, {0x16E, 0xA6}, {0x17D, 0x92},
};
constexpr unsigned char kNoLetterByte = 0xFF;

// The character at `at` of `bytes` (`at` < size). 8-bit texts: one byte. UTF-8
// texts: a well-formed sequence of 1 to 4 bytes is one character, ASCII itself,
// a Czech letter its Kamenický byte, anything else 0xFF; an invalid or truncated
// sequence, an overlong form or a surrogate is its first byte alone, as 0xFF.
inline Character character_at(const std::string& bytes, std::size_t at, bool utf8) {
  const unsigned char lead = static_cast<unsigned char>(bytes[at]);
  if (!utf8 || lead < 0x80) return Character{lead, 1};
  std::size_t size;
  char32_t code_point;
  char32_t smallest;
  if ((lead & 0xE0) == 0xC0) {
    size = 2, code_point = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    size = 3, code_point = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    size = 4, code_point = lead & 0x07, smallest = 0x10000;
  } else {
    return Character{kNoLetterByte, 1};
  }
  if (bytes.size() - at < size) return Character{kNoLetterByte, 1};
  for (std::size_t i = 1; i < size; ++i) {
    const unsigned char next = static_cast<unsigned char>(bytes[at + i]);
    if ((next & 0xC0) != 0x80) return Character{kNoLetterByte, 1};
    code_point = (code_point << 6) | (next & 0x3F);
  }
  if (code_point < smallest || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF))
    return Character{kNoLetterByte, 1};
  for (const KamenickyLetter& letter : kKamenicky)
    if (letter.code_point == code_point) return Character{letter.byte, size};
  return Character{kNoLetterByte, size};
}

// A word as the tool writes it: in UTF-8 texts every Czech letter as its UTF-8
// sequence, every other byte as it is.
inline std::string written_word(const std::string& internal, bool utf8) {
  if (!utf8) return internal;
  std::string out;
  for (char c : internal) {
    const unsigned char byte = static_cast<unsigned char>(c);
    char32_t code_point = 0;
    for (const KamenickyLetter& letter : kKamenicky)
      if (byte >= 0x80 && letter.byte == byte) code_point = letter.code_point;
    if (code_point == 0) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (code_point >> 6));
      out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
  }
  return out;
}

// A word of a TeX text as the model finds it: its internal bytes and the byte
// offset just past its last letter.
struct ModelWord {
  std::string text;
  std::size_t end;
};

// A straightforward model of the scanner's rules over a text after the text-mode
// reading, character by character: white space (9 to 13, blank) is passed over;
// '%' met first in a step skips bytes to and including the next line feed; '' met
// first takes the next character, and when that is a letter, the run of letters
// after it and one more character, unexamined; a run of letters is a word; any
// other character is passed over.
inline std::vector<ModelWord> model_words(const std::string& text, bool utf8) {
  std::vector<ModelWord> words;
  const std::size_t n = text.size();
  std::size_t i = 0;
  auto next = [&]() {
    const Character c = character_at(text, i, utf8);
    i += c.length;
    return c.internal;
  };
  auto letter_next = [&]() { return i < n && is_letter_byte(character_at(text, i, utf8).internal); };
  while (i < n) {
    const unsigned char c = next();
    if (c == '%') {
      while (i < n && text[i] != '\n') ++i;
      if (i < n) ++i;
    } else if (c == '\\') {
      if (i < n && is_letter_byte(next())) {
        while (letter_next()) next();
        if (i < n) next();  // the character that ends the control word
      }
    } else if (is_letter_byte(c)) {
      std::string word(1, static_cast<char>(c));
      while (letter_next()) word += static_cast<char>(next());
      words.push_back(ModelWord{word, i});
    }
    // White space and every other character: passed over.
  }
  return words;
}

// A printable rendering of a short byte string for failure reports.
inline std::string shown(const std::string& bytes) {
  std::string out;
  char hex[8];
  for (unsigned char c : bytes) {
    if (c >= 0x21 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// Checks that two byte strings are equal; on a difference, reports the first
// differing offset with some context of both, then aborts.
inline void check_same(const std::string& actual, const std::string& expected, const char* what,
                       const char* file, int line) {
  if (actual == expected) return;
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  const std::size_t from = at > 16 ? at - 16 : 0;
  std::fprintf(report_stream(), "\n%s: %zu bytes, expected %zu; first difference at offset %zu\n",
               what, actual.size(), expected.size(), at);
  std::fprintf(report_stream(), "  got      ...%s...\n", shown(actual.substr(from, 48)).c_str());
  std::fprintf(report_stream(), "  expected ...%s...\n", shown(expected.substr(from, 48)).c_str());
  check_failed(what, file, line);
}

}  // namespace fuzz

#define FUZZ_CHECK_SAME(actual, expected, what) \
  ::fuzz::check_same((actual), (expected), (what), __FILE__, __LINE__)

#endif  // ZORVEN_FUZZ_SUPPORT_H_
