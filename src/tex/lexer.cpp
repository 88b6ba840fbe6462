#include "tex/lexer.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "charclass.h"
#include "csort.h"
#include "utf8.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace {

inline unsigned char byte_at(const char* p) { return static_cast<unsigned char>(*p); }

// The letters of words by the active letter test.
Catcodes with_letters(Catcodes codes) {
  for (int c = 1; c < 256; ++c) codes.set_letter(static_cast<unsigned char>(c), is_word_letter(c));
  return codes;
}

}  // namespace

bool Catcodes::operator==(const Catcodes& other) const {
  return at_letter_ == other.at_letter_ && ascii_names_ == other.ascii_names_ &&
         std::memcmp(classes_, other.classes_, sizeof classes_) == 0 &&
         std::memcmp(letters_, other.letters_, sizeof letters_) == 0;
}

Catcodes Catcodes::plain() {
  Catcodes codes;
  codes.set('\\', CharClass::kEscape);
  codes.set('%', CharClass::kComment);
  return with_letters(codes);
}

Catcodes Catcodes::definitions(bool at_letter) {
  Catcodes codes;
  codes.set('\\', CharClass::kEscape);
  codes.set('%', CharClass::kComment);
  codes.set('{', CharClass::kGroupBegin);
  codes.set('}', CharClass::kGroupEnd);
  codes.set_ascii_names(true);
  codes.set_at_letter(at_letter);
  return codes;
}

Catcodes Catcodes::tex() {
  Catcodes codes;
  for (int c = 0; c < 256; ++c) codes.set(static_cast<unsigned char>(c), CharClass::kOther);
  codes.set('\\', CharClass::kEscape);
  codes.set('%', CharClass::kComment);
  codes.set('{', CharClass::kGroupBegin);
  codes.set('}', CharClass::kGroupEnd);
  codes.set('$', CharClass::kMathShift);
  codes.set('\n', CharClass::kLineEnd);
  codes.set(' ', CharClass::kBlank);
  codes.set('\t', CharClass::kBlank);
  return with_letters(codes);
}

Lexer::Lexer(InFile& in, Splicer* splicer, const Catcodes& codes, Mode mode)
    : in_(in), splicer_(splicer), codes_(codes), mode_(mode), utf8_(use_utf8 != 0) {
  // Room for the letters of a run of 16 bytes, written 16 at a time.
  if (utf8_) internal_.resize(48);
  make_tables();
  note_control_bytes();
}

void Lexer::set_codes(const Catcodes& codes) {
  codes_ = codes;
  make_tables();
  note_control_bytes();
  long_run_from_ = long_run_end_ = nullptr;
}

void Lexer::restart() {
  base_ = at_ = end_ = nullptr;
  input_done_ = false;
  before_[0] = before_[1] = 0;
  line_blank_at_base_ = true;
  side_.clear();
  letters_ = nullptr;
  letters_length_ = 0;
  resume_ = nullptr;
  mask_base_ = nullptr;
  mask_count_ = 0;
  letter_mask_ = 0;
  ignored_mask_ = 0;
  long_run_from_ = long_run_end_ = nullptr;
}

// The tables made for one set of classes, encoding and mode.
struct Lexer::Tables {
  Catcodes codes;
  bool utf8 = false;
  Mode mode = Mode::kMasks;
  CharClass classes[256];
  bool cs_letters[256];
  bool word_bytes[256];
  bool pair_letters[3][64];
  unsigned char pair_internal[3][64];
  unsigned char pair_letter[3 * 64];
  std::uint64_t pair_tails[64];
  std::uint64_t mask_bits[4][256];
  bool blank_before_word = false;
  bool words_in_masks = false;
};

void Lexer::save_tables(Tables& tables) const {
  tables.codes = codes_;
  tables.utf8 = utf8_;
  tables.mode = mode_;
  std::memcpy(tables.classes, classes_, sizeof classes_);
  std::memcpy(tables.cs_letters, cs_letters_, sizeof cs_letters_);
  std::memcpy(tables.word_bytes, word_bytes_, sizeof word_bytes_);
  std::memcpy(tables.pair_letters, pair_letters_, sizeof pair_letters_);
  std::memcpy(tables.pair_internal, pair_internal_, sizeof pair_internal_);
  std::memcpy(tables.pair_letter, pair_letter_, sizeof pair_letter_);
  std::memcpy(tables.pair_tails, pair_tails_, sizeof pair_tails_);
  std::memcpy(tables.mask_bits, mask_bits_, sizeof mask_bits_);
  tables.blank_before_word = blank_before_word_;
  tables.words_in_masks = words_in_masks_;
}

void Lexer::load_tables(const Tables& tables) {
  std::memcpy(classes_, tables.classes, sizeof classes_);
  std::memcpy(cs_letters_, tables.cs_letters, sizeof cs_letters_);
  std::memcpy(word_bytes_, tables.word_bytes, sizeof word_bytes_);
  std::memcpy(pair_letters_, tables.pair_letters, sizeof pair_letters_);
  std::memcpy(pair_internal_, tables.pair_internal, sizeof pair_internal_);
  std::memcpy(pair_letter_, tables.pair_letter, sizeof pair_letter_);
  std::memcpy(pair_tails_, tables.pair_tails, sizeof pair_tails_);
  std::memcpy(mask_bits_, tables.mask_bits, sizeof mask_bits_);
  blank_before_word_ = tables.blank_before_word;
  words_in_masks_ = tables.words_in_masks;
}

void Lexer::make_tables() {
  constexpr std::size_t kKept = 4;
  thread_local std::unique_ptr<Tables> kept[kKept];
  thread_local std::size_t next_slot = 0;
  mask_count_ = 0;
  for (const std::unique_ptr<Tables>& tables : kept) {
    if (tables && tables->utf8 == utf8_ && tables->mode == mode_ && tables->codes == codes_) {
      load_tables(*tables);
      return;
    }
  }
  compute_tables();
  std::unique_ptr<Tables>& slot = kept[next_slot];
  next_slot = (next_slot + 1) % kKept;
  if (!slot) slot = std::make_unique<Tables>();
  save_tables(*slot);
}

void Lexer::take_rest() {
  do {
    at_ = end_;
  } while (refill(0));
}

// A letter of words is of class letter whatever else the table says of its byte;
// under -u that holds for ASCII bytes, and the leads C3 to C5 (of U+00C0 to
// U+017F, where every letter beyond ASCII lies) are looked at with the byte after.
void Lexer::compute_tables() {
  // The two-byte letters are looked at under -u alone.
  std::memset(pair_tails_, 0, sizeof pair_tails_);
  for (int lead = 0xC3; utf8_ && lead <= 0xC5; ++lead) {
    for (int tail = 0x80; tail < 0xC0; ++tail) {
      const unsigned char pair[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(tail)};
      std::size_t length;
      unsigned char internal = decode_utf8(pair, 2, length);
      pair_internal_[lead - 0xC3][tail - 0x80] = internal;
      pair_letters_[lead - 0xC3][tail - 0x80] =
          length == 2 && internal != kNoLetter && codes_.is_letter(internal);
      pair_letter_[(lead - 0xC3) * 64 + tail - 0x80] =
          pair_letters_[lead - 0xC3][tail - 0x80] ? internal : 0;
      if (pair_letters_[lead - 0xC3][tail - 0x80]) pair_tails_[lead - 0xC0] |= std::uint64_t{1} << (tail - 0x80);
    }
  }
  for (int c = 0; c < 256; ++c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    CharClass kind = codes_.of(byte);
    if (!utf8_ || c < 0x80) {
      if (codes_.is_letter(byte)) kind = CharClass::kLetter;
    } else if (c >= 0xC3 && c <= 0xC5) {
      const bool* tails = pair_letters_[c - 0xC3];
      if (std::find(tails, tails + 64, true) != tails + 64) kind = CharClass::kUtf8Lead;
    }
    if (kind == CharClass::kLetter && !codes_.is_letter(byte)) kind = CharClass::kOther;
    classes_[c] = kind;
    const bool name_letter = codes_.ascii_names() ? is_ascii_letter(c) : kind == CharClass::kLetter;
    cs_letters_[c] = name_letter || (c == '@' && codes_.at_letter());
    word_bytes_[c] = kind == CharClass::kLetter ||
                     (utf8_ && (kind == CharClass::kUtf8Lead || (c >= 0x80 && c < 0xC0)));
    const std::uint64_t bits = word_bytes_[c]                ? 1
                               : kind == CharClass::kIgnored ? std::uint64_t{1} << 32
                                                             : 0;
    for (int k = 0; k < 4; ++k) mask_bits_[k][c] = bits << k;
  }
  blank_before_word_ = classes_[0x20] == CharClass::kBlank && classes_[0x09] == CharClass::kBlank;
  mask_count_ = 0;
  words_in_masks_ = mode_ == Mode::kMasks;
  for (int c = 0; c < 256; ++c) {
    const CharClass kind = classes_[c];
    const bool known = kind == CharClass::kIgnored || kind == CharClass::kLetter ||
                       kind == CharClass::kEscape || kind == CharClass::kComment ||
                       kind == CharClass::kUtf8Lead;
    // Under -u the names' bytes from 0x80 on are looked at by the masked loop itself.
    const bool names_of_letters = (utf8_ && c >= 0x80) || cs_letters_[c] == word_bytes_[c];
    if (!known || !names_of_letters) words_in_masks_ = false;
  }
}

// The plain reader's rule for the tokens between words, on the tokens of next().
Token Lexer::next_word_long_way() {
  for (;;) {
    const Token token = next();
    if (token.kind == TokenKind::kWord) {
      Token word = token;
      word.flags = 0;
      return word;
    }
    if (token.kind == TokenKind::kEnd) return token;
    if (token.kind == TokenKind::kControlWord) take_byte();
  }
}

// Which of the next (up to) 64 bytes are letters and which are ignored: one bit per
// byte. One sum of shifted table values takes 32 bytes into both masks at once (the
// letters in the low half, the ignored bytes in the high half), four bytes a step.
void Lexer::make_masks(const char* from) {
  auto masks_of = [this](const char* bytes, std::size_t n) {
    std::uint64_t both = 0;
    if (n == 32) {
#pragma GCC unroll 8
      for (std::size_t j = 32; j > 0; j -= 4)
        both = both << 4 | mask_bits_[3][byte_at(bytes + j - 1)] |
               mask_bits_[2][byte_at(bytes + j - 2)] | mask_bits_[1][byte_at(bytes + j - 3)] |
               mask_bits_[0][byte_at(bytes + j - 4)];
    } else {
      for (std::size_t j = n; j-- > 0;) both = both << 1 | mask_bits_[0][byte_at(bytes + j)];
    }
    return both;
  };
  mask_base_ = from;
  mask_count_ = std::min<std::size_t>(64, static_cast<std::size_t>(end_ - from));
  const std::uint64_t low = masks_of(from, std::min<std::size_t>(32, mask_count_));
  const std::uint64_t high = mask_count_ > 32 ? masks_of(from + 32, mask_count_ - 32) : 0;
  letter_mask_ = (low & 0xFFFFFFFFu) | high << 32;
  ignored_mask_ = low >> 32 | (high >> 32) << 32;
  if (mask_count_ < 64) ignored_mask_ |= ~std::uint64_t{0} << mask_count_;
  if (utf8_) make_pair_masks(from);
}

// The bytes from 0x80 are leads (from 0xC0) or continuations; a lead right before a
// continuation is a pair, told to be a letter by one table read.
void Lexer::make_pair_masks(const char* from) {
  std::uint64_t high = 0;
  std::uint64_t leads = 0;
  bool found = false;
#if defined(__x86_64__)
  if (mask_count_ == 64) {
    found = true;
    for (std::size_t k = 0; k < 64; k += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
      high |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(bytes))} << k;
      leads |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_add_epi8(bytes, bytes)))} << k;
    }
    leads &= high;
  }
#endif
  if (!found) {
    for (std::size_t j = 0; j < mask_count_; ++j) {
      const unsigned char c = byte_at(from + j);
      high |= std::uint64_t{c >= 0x80} << j;
      leads |= std::uint64_t{c >= 0xC0} << j;
    }
  }
  std::uint64_t paired = 0;
  for (std::uint64_t pairs = leads & (high & ~leads) >> 1; pairs; pairs &= pairs - 1) {
    const std::size_t j = static_cast<std::size_t>(__builtin_ctzll(pairs));
    const std::uint64_t tails = pair_tails_[byte_at(from + j) - 0xC0];
    paired |= (tails >> (byte_at(from + j + 1) & 63) & 1) * 3 << j;
  }
  high_mask_ = high;
  unpaired_mask_ = high & ~paired;
}

const char* Lexer::next_live_scalar() {
  for (;;) {
    while (at_ < end_ && class_of(at_) == CharClass::kIgnored) ++at_;
    if (at_ < end_) return at_;
    if (!refill(0)) return nullptr;
  }
}

const char* Lexer::letters_end_scalar(const char* p) {
  while (p < end_ && word_bytes_[byte_at(p)]) ++p;
  return p;
}

// ---------------------------------------------------------------------------
// Reading more

bool Lexer::refill(std::size_t keep, std::size_t wanted) {
  if (input_done_ && !base_) return false;  // the end was met: nothing is left to hand on
  const char* to = end_ - keep;
  if (splicer_) {
    splicer_->pass_to(to);
    splicer_->flush();
  }
  note_consumed(to);
  in_.consume(static_cast<std::size_t>(to - base_));
  if (keep || wanted) {
    const unsigned char* ahead;
    in_.peek_bytes(ahead, std::max(keep + 1, wanted));
  }
  const char* bytes = nullptr;
  const std::size_t count = in_.buffered(bytes);
  mask_count_ = 0;
  mask_base_ = bytes;
  long_run_from_ = long_run_end_ = nullptr;
  if (count < keep || count == 0) {
    base_ = at_ = end_ = nullptr;
    input_done_ = true;
    return false;
  }
  base_ = at_ = bytes;
  end_ = bytes + count;
  if (splicer_) splicer_->restart(base_);
  if (count == keep) input_done_ = true;
  return count > keep;
}

// The bytes before `to` leave the buffer: what the tokens behind them need to know
// of them is kept.
void Lexer::note_consumed(const char* to) {
  if (to == base_) return;
  before_[0] = to - base_ >= 2 ? byte_at(to - 2) : before_[1];
  before_[1] = byte_at(to - 1);
  const char* p = to;
  while (p > base_ && (class_of(p - 1) == CharClass::kBlank || class_of(p - 1) == CharClass::kIgnored))
    --p;
  if (p > base_) line_blank_at_base_ = class_of(p - 1) == CharClass::kLineEnd;
}

// Refills keeping the bytes from at_ on, with `wanted` of them readable if the input
// holds them.
void Lexer::read_ahead(std::size_t wanted) {
  const std::size_t keep = static_cast<std::size_t>(end_ - at_);
  refill(keep, wanted);
}

const char* Lexer::keep_from(const char* p) {
  at_ = p;
  refill(static_cast<std::size_t>(end_ - p));
  return base_;
}

// The token's bytes up to resume_ go to the side, those behind it are kept, and more
// are read, until the token ends. A token that reaches the end of the input ends
// there; one whose kept bytes are lost to a read error gives none.
Token Lexer::run_on(const char* p, TokenKind kind, std::uint8_t flags, Rest rest) {
  side_.clear();
  for (;;) {
    side_.append(p, static_cast<std::size_t>(resume_ - p));
    const std::size_t keep = static_cast<std::size_t>(end_ - resume_);
    at_ = resume_;
    refill(keep);
    if (!base_) {
      if (keep || in_.bad()) return end_token();
      return Token{side_.data(), side_.size(), kind, flags};
    }
    if (const char* q = (this->*rest)(base_)) {
      side_.append(base_, static_cast<std::size_t>(q - base_));
      at_ = q;
      return Token{side_.data(), side_.size(), kind, flags, q < end_ ? byte_at(q) : -1};
    }
    p = base_;
  }
}

Token Lexer::end_token() {
  at_ = end_;
  return Token{};
}

// ---------------------------------------------------------------------------
// Tokens

const char* Lexer::word_rest(const char* p) {
  for (;;) {
    if (utf8_)
      while (p < end_ && class_of(p) == CharClass::kLetter) ++p;
    else
      p = mode_ == Mode::kMasks ? letters_end(p) : letters_end_scalar(p);
    if (p == end_) return runs_on(p);
    if (!utf8_ || class_of(p) != CharClass::kUtf8Lead) return p;
    if (p + 1 == end_) return runs_on(p);
    if (!is_letter_pair(p)) return p;
    p += 2;
  }
}

const char* Lexer::name_rest(const char* p) {
  for (;;) {
    while (p < end_ && is_cs_letter(byte_at(p))) ++p;
    if (p == end_) return runs_on(p);
    if (!utf8_ || codes_.ascii_names() || class_of(p) != CharClass::kUtf8Lead) return p;
    if (p + 1 == end_) return runs_on(p);
    if (!is_letter_pair(p)) return p;
    p += 2;
  }
}

const char* Lexer::comment_rest(const char* p) {
  const void* line_feed = std::memchr(p, '\n', static_cast<std::size_t>(end_ - p));
  if (line_feed) return static_cast<const char*>(line_feed) + 1;
  return runs_on(end_);
}

Token Lexer::any_token() {
  for (;;) {
    const char* p = mode_ == Mode::kMasks ? next_live() : next_live_scalar();
    if (!p) return end_token();
    // One blank before a letter goes with the word (see next()).
    std::uint8_t after_blank = 0;
    if (*p == ' ' && blank_before_word_ && p + 1 < end_ && class_of(p + 1) == CharClass::kLetter) {
      ++p;
      after_blank = Token::kAfterBlank;
    }
    bool made = true;
    if (word_bytes_[byte_at(p)]) {
      const char* q = mode_ == Mode::kMasks ? letters_end(p) : letters_end_scalar(p);
      Token token;
      if (utf8_) {
        token = utf8_word(p, q, made);
        if (!made) continue;
      } else if (q < end_) {
        at_ = q;
        token = Token{p, static_cast<std::size_t>(q - p), TokenKind::kWord, word_flags(p), byte_at(q)};
      } else {
        token = word_at(p);
      }
      token.flags |= after_blank;
      return token;
    }
    Token token = special_at(p, made);
    if (made) return token;
  }
}

Token Lexer::word_at(const char* p) {
  const std::uint8_t flags = word_flags(p);
  Token word;
  if (const char* q = word_rest(p)) {
    at_ = q;
    word = Token{p, static_cast<std::size_t>(q - p), TokenKind::kWord, flags, q < end_ ? byte_at(q) : -1};
  } else {
    word = run_on(p, TokenKind::kWord, flags, &Lexer::word_rest);
  }
  if (utf8_) convert_letters(word.bytes, word.bytes + word.length);
  return word;
}

// Most words are ASCII: their bytes are their letters. Eight bytes at a time tell.
const char* Lexer::convert_letters(const char* p, const char* q) {
  const char* first_high = p;
  for (std::uint64_t eight; q - first_high >= 8; first_high += 8) {
    std::memcpy(&eight, first_high, 8);
    if (eight & 0x8080808080808080u) break;
  }
  while (first_high < q && byte_at(first_high) < 0x80) ++first_high;
  if (first_high == q) {
    letters_ = p;
    letters_length_ = static_cast<std::size_t>(q - p);
    return q;
  }
  const std::size_t most = static_cast<std::size_t>(q - p);
  if (internal_.size() < most) internal_.resize(most);
  char* to = &internal_[0];
  std::memcpy(to, p, static_cast<std::size_t>(first_high - p));
  to += first_high - p;
  // Within a run of word bytes every ASCII byte is a letter.
  for (p = first_high; p < q;) {
    const unsigned char c = byte_at(p);
    if (c < 0x80) {
      *to++ = static_cast<char>(c);
      ++p;
    } else if (c >= 0xC3 && c <= 0xC5 && q - p >= 2 && is_letter_pair(p)) {
      *to++ = static_cast<char>(pair_internal_[c - 0xC3][byte_at(p + 1) - 0x80]);
      p += 2;
    } else {
      break;
    }
  }
  letters_ = internal_.data();
  letters_length_ = static_cast<std::size_t>(to - internal_.data());
  letters_room_ = internal_.size();
  return p;
}

// The run of word bytes from p to q is a word as far as its bytes are letters. A run
// that reaches the end of the bytes read, or ends in a lead whose partner is not
// read yet, is read on as word_at() reads words; a run that begins with no letter
// gives that byte's own token.
Token Lexer::utf8_word(const char* p, const char* q, bool& made) {
  const char* v = convert_letters(p, q);
  if (v == q && q < end_) {
    at_ = q;
    return Token{p, static_cast<std::size_t>(q - p), TokenKind::kWord, word_flags(p), byte_at(q)};
  }
  if (v == p) {
    if (p + 1 == end_ && !input_done_) {  // a lead, read again with the byte after it
      made = false;
      if (!keep_from(p)) made = true;
      return Token{};
    }
    if (class_of(p) == CharClass::kIgnored) {
      made = false;
      at_ = p + 1;
      return Token{};
    }
    return special_at(p, made);
  }
  if (v < q && (v + 1 < end_ || input_done_)) {
    at_ = v;
    return Token{p, static_cast<std::size_t>(v - p), TokenKind::kWord, word_flags(p), byte_at(v)};
  }
  return word_at(p);
}

Token Lexer::special_at(const char* p, bool& made) {
  switch (class_of(p)) {
    case CharClass::kEscape: return control_sequence_at(p);
    case CharClass::kComment: return comment_at(p);
    case CharClass::kGroupBegin: return single(p, TokenKind::kGroupBegin);
    case CharClass::kGroupEnd: return single(p, TokenKind::kGroupEnd);
    case CharClass::kMathShift: return single(p, TokenKind::kMathShift);
    case CharClass::kActive: return single(p, TokenKind::kActive);
    case CharClass::kShortVerbatim: return single(p, TokenKind::kShortVerbatim);
    case CharClass::kSingle: return single(p, TokenKind::kOther);
    case CharClass::kLineEnd: return line_end_at(p);
    case CharClass::kBlank: return run_at(p, CharClass::kBlank, TokenKind::kBlanks);
    case CharClass::kUtf8Lead:
      if (p + 1 == end_ && !input_done_) {
        made = false;  // the lead is read again with the byte after it
        if (!keep_from(p)) return end_token();
        return Token{};
      }
      if (p + 1 < end_ && is_letter_pair(p)) return word_at(p);
      if (codes_.of(byte_at(p)) == CharClass::kIgnored) {
        made = false;
        at_ = p + 1;
        return Token{};
      }
      return single(p, TokenKind::kOther);
    default: return run_at(p, CharClass::kOther, TokenKind::kOther);
  }
}

// A control word's name is a run of its letters; any other byte after '\' makes a
// control symbol. The lexer looks two bytes past the '\' (a UTF-8 letter may stand
// there), so it keeps those across a refill.
Token Lexer::control_sequence_at(const char* p) {
  if (end_ - p < 3 && !input_done_) {
    p = keep_from(p);
    if (!p) return end_token();
  }
  if (p + 1 == end_) {
    at_ = end_;
    return Token{p, 1, TokenKind::kControlSymbol};
  }
  const char* name = p + 1;
  const bool letter = is_cs_letter(byte_at(name)) ||
                      (utf8_ && !codes_.ascii_names() && class_of(name) == CharClass::kUtf8Lead &&
                       name + 1 < end_ && is_letter_pair(name));
  if (!letter) {
    at_ = p + 2;
    return Token{p, 2, TokenKind::kControlSymbol};
  }
  if (const char* q = name_rest(name)) {
    at_ = q;
    return Token{p, static_cast<std::size_t>(q - p), TokenKind::kControlWord};
  }
  return run_on(p, TokenKind::kControlWord, 0, &Lexer::name_rest);
}

Token Lexer::comment_at(const char* p) {
  if (const char* q = comment_rest(p + 1)) {
    at_ = q;
    return Token{p, static_cast<std::size_t>(q - p), TokenKind::kComment};
  }
  return run_on(p, TokenKind::kComment, 0, &Lexer::comment_rest);
}

bool Lexer::line_blank_before(const char* p) const {
  while (p > base_ && (class_of(p - 1) == CharClass::kBlank || class_of(p - 1) == CharClass::kIgnored))
    --p;
  return p > base_ ? class_of(p - 1) == CharClass::kLineEnd : line_blank_at_base_;
}

// A line feed that ends a line of nothing but blanks (and ignored bytes) is a
// paragraph end, with the blank lines behind it in the bytes read.
Token Lexer::line_end_at(const char* p) {
  if (!line_blank_before(p)) return single(p, TokenKind::kLineEnd);
  const char* q = p + 1;
  for (const char* r = q;;) {
    while (r < end_ && (class_of(r) == CharClass::kBlank || class_of(r) == CharClass::kIgnored)) ++r;
    if (r == end_ || class_of(r) != CharClass::kLineEnd) break;
    q = ++r;
  }
  at_ = q;
  return Token{p, static_cast<std::size_t>(q - p), TokenKind::kParagraphEnd};
}

Token Lexer::run_at(const char* p, CharClass kind, TokenKind token) {
  const char* q = p + 1;
  while (q < end_ && class_of(q) == kind) ++q;
  at_ = q;
  return Token{p, static_cast<std::size_t>(q - p), token};
}

Token Lexer::single(const char* p, TokenKind kind) {
  at_ = p + 1;
  return Token{p, 1, kind};
}

// ---------------------------------------------------------------------------
// Raw reading

namespace {

// The first place of `needle` in the bytes from `from` to `to`, or null.
const char* find(const char* from, const char* to, std::string_view needle) {
  const std::size_t n = needle.size();
  while (static_cast<std::size_t>(to - from) >= n) {
    const void* first = std::memchr(from, needle[0], static_cast<std::size_t>(to - from) - n + 1);
    if (!first) return nullptr;
    const char* at = static_cast<const char*>(first);
    if (std::memcmp(at, needle.data(), n) == 0) return at;
    from = at + 1;
  }
  return nullptr;
}

}  // namespace

// The delimiter may lie across a refill: the bytes read but its length less one go
// to the side, those are kept and searched again with the next bytes.
Token Lexer::take_until(std::string_view delimiter) {
  const std::size_t keep_most = std::min(delimiter.size() - 1, kKeepLimit);
  const char* p = at_;
  side_.clear();
  bool aside = false;
  for (;;) {
    if (const char* found = find(p, end_, delimiter)) {
      at_ = found + delimiter.size();
      if (!aside) return Token{p, static_cast<std::size_t>(found - p), TokenKind::kRaw};
      side_.append(p, static_cast<std::size_t>(found - p));
      return Token{side_.data(), side_.size(), TokenKind::kRaw};
    }
    const std::size_t keep = std::min(keep_most, static_cast<std::size_t>(end_ - p));
    if (end_ - keep > p) side_.append(p, static_cast<std::size_t>(end_ - keep - p));
    aside = true;
    at_ = end_ - keep;
    if (!refill(keep)) {
      if (base_) side_.append(base_, static_cast<std::size_t>(end_ - base_));
      at_ = end_;
      return Token{side_.data(), side_.size(), TokenKind::kRaw, Token::kUnterminated};
    }
    p = base_;
  }
}

// ---------------------------------------------------------------------------
// Control words alone

void Lexer::note_control_bytes() {
  NoteBytes bytes;
  int escapes = 0, comments = 0, begins = 0, ends = 0;
  for (int c = 0; c < 256; ++c) {
    const char byte = static_cast<char>(c);
    switch (classes_[c]) {
      case CharClass::kEscape: bytes.escape = byte, ++escapes; break;
      case CharClass::kComment: bytes.comment = byte, ++comments; break;
      case CharClass::kGroupBegin: bytes.group_begin = byte, ++begins; break;
      case CharClass::kGroupEnd: bytes.group_end = byte, ++ends; break;
      default: break;
    }
  }
  control_bytes_ = bytes;
  control_in_masks_ = escapes == 1 && comments == 1 && begins == 1 && ends == 1 &&
                      (codes_.ascii_names() || !utf8_);
}
