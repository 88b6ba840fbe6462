#include "idxtext.h"

#include "charclass.h"
#include "latin2.h"
#include "utf8.h"

namespace {

constexpr unsigned char kCapitalYAcute = 0x9D;

struct Accented {
  char accent;  // 'v' caron, '\'' acute, 'r' ring
  char base;
  unsigned char kamenicky;
};

// The Czech letters that the accent macros make, as Kamenický bytes.
constexpr Accented kAccented[] = {
    {'v', 'c', 0x87}, {'v', 'C', 0x80}, {'v', 'd', 0x83}, {'v', 'D', 0x85}, {'v', 'e', 0x88},
    {'v', 'E', 0x89}, {'v', 'n', 0xA4}, {'v', 'N', 0xA5}, {'v', 'r', 0xA9}, {'v', 'R', 0x9E},
    {'v', 's', 0xA8}, {'v', 'S', 0x9B}, {'v', 't', 0x9F}, {'v', 'T', 0x86}, {'v', 'z', 0x91},
    {'v', 'Z', 0x92}, {'\'', 'a', 0xA0}, {'\'', 'A', 0x8F}, {'\'', 'e', 0x82}, {'\'', 'E', 0x90},
    {'\'', 'i', 0xA1}, {'\'', 'I', 0x8B}, {'\'', 'o', 0xA2}, {'\'', 'O', 0x95}, {'\'', 'u', 0xA3},
    {'\'', 'U', 0x97}, {'\'', 'y', 0x98}, {'\'', 'Y', kCapitalYAcute}, {'r', 'u', 0x96}, {'r', 'U', 0xA6},
};

// The base letters of the Latin letters of U+00C0 to U+017F; '-' for none. A
// letter of another language counts as its base letter, as its accent macro does
// (\"u and ü both give u); the Czech letters never come here.
constexpr char kBaseLetters[] =
    "AAAAAA-CEEEEIIIIDNOOOOO-OUUUUY--aaaaaa-ceeeeiiiidnooooo-ouuuuy-y"
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi--JjKkkLlLlLlLlLl"
    "NnNnNnnNnOoOoOo--RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
constexpr char32_t kFirstFolded = 0xC0;
static_assert(sizeof kBaseLetters - 1 == 0x180 - kFirstFolded, "a base for every code point");

// The same for the letters of German that the Kamenický code page holds beyond
// the Czech ones (as CP437 does): ü ä Ä ö Ö Ü.
char base_of_kamenicky(unsigned char byte) {
  switch (byte) {
    case 0x81: return 'u';
    case 0x84: return 'a';
    case 0x8E: return 'A';
    case 0x94: return 'o';
    case 0x99: return 'O';
    case 0x9A: return 'U';
    default: return static_cast<char>(byte);
  }
}

char accented(char accent, char base) {
  for (const Accented& letter : kAccented)
    if (letter.accent == accent && letter.base == base) return static_cast<char>(letter.kamenicky);
  return base;
}

bool is_accent_word(std::string_view name) {
  return name == "v" || name == "r" || name == "u" || name == "H" || name == "c" || name == "k" ||
         name == "b" || name == "d" || name == "t";
}

// The spaces that LaTeX writes for a tie (\nobreakspace {}) and their kind.
bool is_space_word(std::string_view name) {
  return name == "nobreakspace" || name == "space" || name == "enspace" || name == "thinspace" ||
         name == "quad" || name == "qquad";
}

bool is_accent_symbol(char c) {
  return c == '\'' || c == '`' || c == '"' || c == '^' || c == '~' || c == '=' || c == '.';
}

int hex_digit(char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; }

// The text with TeX's notation of the bytes it does not print, ^^ and two small hex
// digits, written as those bytes (in the internal form under -2, as the stream
// layer gives the others); `expanded` holds it when there is any.
std::string_view with_bytes(std::string_view raw, std::string& expanded) {
  if (raw.find("^^") == std::string_view::npos) return raw;
  expanded.clear();
  for (std::size_t at = 0; at < raw.size(); ++at) {
    const int high = at + 3 < raw.size() && raw.compare(at, 2, "^^") == 0 ? hex_digit(raw[at + 2]) : -1;
    const int low = high >= 0 ? hex_digit(raw[at + 3]) : -1;
    if (low < 0) {
      expanded += raw[at];
      continue;
    }
    const auto byte = static_cast<unsigned char>(high * 16 + low);
    expanded += static_cast<char>(use_latin2 ? latin2_to_internal(byte) : byte);
    at += 3;
  }
  return expanded;
}

class Decoder {
 public:
  Decoder(std::string_view raw, bool utf8, std::string& out)
      : raw_(with_bytes(raw, expanded_)), utf8_(utf8), out_(out) {
    out_.clear();
  }

  void run() {
    while (at_ < raw_.size()) step();
  }

 private:
  char peek(std::size_t ahead = 0) const { return at_ + ahead < raw_.size() ? raw_[at_ + ahead] : '\0'; }

  // A byte that stands for itself in the decoded text.
  bool is_plain(char c) const {
    return c != '"' && c != '\\' && c != '{' && c != '}' && !(utf8_ && static_cast<unsigned char>(c) >= 0x80);
  }

  void step() {
    const char c = raw_[at_];
    if (is_plain(c)) {
      std::size_t end = at_ + 1;
      while (end < raw_.size() && is_plain(raw_[end])) ++end;
      const std::size_t start = out_.size();
      out_.append(raw_.data() + at_, end - at_);
      if (!utf8_)
        for (std::size_t i = start; i < out_.size(); ++i) out_[i] = base_of_kamenicky(static_cast<unsigned char>(out_[i]));
      at_ = end;
    } else if (c == '"') {
      quoted();
    } else if (c == '\\') {
      control_sequence();
    } else if (c == '{' || c == '}') {
      ++at_;
    } else {
      utf8_character();
    }
  }

  // The quote goes; a byte behind it that would be markup is taken as it is, any
  // other is read as always.
  void quoted() {
    const char next = peek(1);
    const bool markup = next == '"' || next == '\\' || next == '{' || next == '}';
    if (markup) out_ += next;
    at_ += markup ? 2 : 1;
  }

  // The Czech letters; the capital Y acute, which the collation of the word list
  // has no place for but the key has; other Latin letters as their base letters.
  void utf8_character() {
    const auto* bytes = reinterpret_cast<const unsigned char*>(raw_.data()) + at_;
    std::size_t length;
    char internal = static_cast<char>(decode_utf8(bytes, raw_.size() - at_, length));
    char32_t code_point;
    if (static_cast<unsigned char>(internal) == kNoLetter &&
        decode_code_point(bytes, raw_.size() - at_, code_point, length)) {
      if (code_point == 0xDD)
        internal = static_cast<char>(kCapitalYAcute);
      else if (code_point >= kFirstFolded && code_point < 0x180 && kBaseLetters[code_point - kFirstFolded] != '-')
        internal = kBaseLetters[code_point - kFirstFolded];
    }
    out_ += internal;
    at_ += length;
  }

  void skip_blanks() {
    while (at_ < raw_.size() && is_white(raw_[at_])) ++at_;
  }

  std::string_view control_word() {
    const std::size_t start = ++at_;
    while (at_ < raw_.size() && is_ascii_letter(raw_[at_])) ++at_;
    std::string_view name = raw_.substr(start, at_ - start);
    skip_blanks();
    return name;
  }

  void control_sequence() {
    if (!is_ascii_letter(peek(1))) {
      control_symbol();
      return;
    }
    std::string_view name = control_word();
    if (is_accent_word(name)) {
      accent(name == "v" ? 'v' : name == "r" ? 'r' : '?');
    } else if (is_space_word(name)) {
      out_ += ' ';
    } else if (name == "IeC") {
      // Its group is the text.
    } else if (!(peek() == '{' && peek(1) != '}')) {
      out_ += name;
    }
  }

  void control_symbol() {
    const char symbol = peek(1);
    at_ += 2;
    if (is_accent_symbol(symbol))
      accent(symbol);
    else if (symbol == ' ' || symbol == ',')
      out_ += ' ';
    else if (symbol != '\0')
      out_ += symbol;
  }

  // The letter the accent goes on: behind blanks and opening braces, an ASCII
  // letter or \i or \j.
  void accent(char kind) {
    while (at_ < raw_.size() && (is_white(raw_[at_]) || raw_[at_] == '{')) ++at_;
    char base = peek();
    if (base == '\\' && (peek(1) == 'i' || peek(1) == 'j') && !is_ascii_letter(peek(2))) {
      base = peek(1);
      at_ += 2;
      skip_blanks();
    } else if (is_ascii_letter(base)) {
      ++at_;
    } else {
      return;
    }
    out_ += accented(kind, base);
  }

  std::string expanded_;  // before raw_, which may view it
  std::string_view raw_;
  bool utf8_;
  std::string& out_;
  std::size_t at_ = 0;
};

}  // namespace

void decode_entry_text(std::string_view raw, bool utf8, std::string& decoded) {
  Decoder(raw, utf8, decoded).run();
}

std::string decode_entry_text(std::string_view raw, bool utf8) {
  std::string decoded;
  decode_entry_text(raw, utf8, decoded);
  return decoded;
}
