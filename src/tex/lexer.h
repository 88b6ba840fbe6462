// The TeX lexer: the one place where the bytes of a TeX text are classified.
//
// It reads an input file through its buffer and hands out tokens, one per call of
// next(), each a position (pointer and length) in the input's buffer, so that no
// byte is copied on the way. It only classifies; what a token means is for its
// reader (an interpreter) to say. The reader may change the byte classes and read
// raw bytes between tokens.
//
// Byte classes come from a small table (Catcodes) over the 256 byte values; the
// reader chooses them, and may change them between tokens through the lexer:
//   letter       a letter of words; a maximal run of them is a word. Under -u
//                (use_utf8) the bytes from 0x80 are never letters themselves: a
//                letter there is a two-byte UTF-8 sequence whose character is a
//                letter in the table's internal (Kamenický) form, and the lexer
//                decodes only where such a sequence may start. Its masks tell a
//                run of letters alone (each byte from 0x80 in a letter pair) from
//                the rest, so that a reader may know such a word by its bytes.
//   escape       '\' with a run of letters (a control word; '@' among them when
//                the table says so, and only ASCII letters when it asks for names
//                as TeX reads them) or with any one byte (a control symbol).
//   comment      '%' up to and including the next line feed.
//   group begin, group end, math shift: one byte each.
//   line end     a line feed; one that ends a line of nothing but blanks and tabs
//                is a paragraph end, and takes the blank lines behind it along.
//   blank        a run of them is one token; but a single blank ' ' right before a
//                letter is none: it goes with the word, flagged kAfterBlank.
//   other        a run of them is one token.
//   single       an other byte that the reader looks at alone: an other token
//                of its own.
//   active, short verbatim: one byte each, so that the reader sees every one.
//   ignored      never handed out: the lexer passes over them.
// A run (blanks, others, blank lines) may be cut in two where the buffer is
// refilled; words, control words and comments are always whole, however long.
//
// Tokens stay valid until the next call on the lexer. Each byte of the input is
// handed to the attached splicer (splicer.h), in order and once, before the buffer
// moves; the reader decides where its output goes by passing the splicer on to a
// point of the current token (here()) and writing there.
//
// Two modes give the same tokens: masks (the default) classify 64 bytes at a time
// with one bit per byte and find words and the next byte of note with bit counts;
// scalar looks at one byte at a time and is kept as the reference of the tests.
#ifndef ZORVEN_TEX_LEXER_H_
#define ZORVEN_TEX_LEXER_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "tex/bytemasks.h"
#include "tex/splicer.h"
#include "textstream.h"

// The per-token path is inlined into its reader's loop even where the compiler
// would not choose to.
#define ZORVEN_LEXER_INLINE inline __attribute__((always_inline))
#define ZORVEN_LEXER_INLINE_LAMBDA __attribute__((always_inline))

enum class CharClass : std::uint8_t {
  kIgnored,
  kLetter,
  kEscape,
  kComment,
  kGroupBegin,
  kGroupEnd,
  kMathShift,
  kLineEnd,
  kBlank,
  kOther,
  kActive,
  kShortVerbatim,
  kSingle,  // an other byte that its reader looks at: one token of its own
  kUtf8Lead,  // the lexer's own: under -u, a byte that may start a letter
};

/// Which byte is of which class, which bytes are letters of words (in the
/// internal form), and whether '@' is a letter of control words.
class Catcodes {
 public:
  /// The plain reading: letters by the active letter test, '\' and '%', and every
  /// other byte ignored.
  static Catcodes plain();
  /// TeX's own: letters by the active letter test, '\' { } $ % the line feed, blanks
  /// and tabs, every other byte of class other; '@' no letter.
  static Catcodes tex();
  /// A reader of definitions': the escape, the comment opener and the braces, every
  /// other byte ignored; names of ASCII letters, and of '@' when `at_letter`.
  static Catcodes definitions(bool at_letter);

  /// The class of a byte that is no letter of words (a letter stays one: under -u
  /// that holds for ASCII bytes, since from 0x80 the letters are internal bytes).
  void set(unsigned char byte, CharClass kind) { classes_[byte] = kind; }
  CharClass of(unsigned char byte) const { return classes_[byte]; }
  /// Makes `byte` (internal form) a letter of words or none; the zero byte is never one.
  void set_letter(unsigned char byte, bool letter) { letters_[byte] = letter && byte != 0; }
  bool is_letter(unsigned char byte) const { return letters_[byte]; }
  void set_at_letter(bool letter) { at_letter_ = letter; }
  bool at_letter() const { return at_letter_; }
  /// Control words' names made of ASCII letters (and '@' when it is a letter), as
  /// TeX reads them, instead of the letters of words.
  void set_ascii_names(bool ascii) { ascii_names_ = ascii; }
  bool ascii_names() const { return ascii_names_; }

  bool operator==(const Catcodes& other) const;
  bool operator!=(const Catcodes& other) const { return !(*this == other); }

 private:
  CharClass classes_[256] = {};  // of the bytes that are no letters
  bool letters_[256] = {};
  bool at_letter_ = false;
  bool ascii_names_ = false;
};

enum class TokenKind : std::uint8_t {
  kEnd,  // the input holds no more (or could not be read: see InFile::bad())
  kWord,
  kControlWord,    // '\' and the name
  kControlSymbol,  // '\' and one byte; '\' alone at the end of the input
  kComment,        // '%' up to and including the line feed, or the end of the input
  kGroupBegin,
  kGroupEnd,
  kMathShift,
  kLineEnd,
  kParagraphEnd,  // the line feeds (and blanks) of one or more blank lines
  kBlanks,
  kOther,
  kActive,
  kShortVerbatim,
  kRaw,  // bytes read by take_until()
};

struct Token {
  enum Flags : std::uint8_t {
    kAfterDigit = 1,   // a word right behind a digit ("2pt")
    kAfterCarets = 2,  // a word right behind "^^" ("^^e1")
    kAfterBlank = 8,   // a word behind one blank that is no token of its own
    kUnterminated = 4, // take_until() met the end of the input first, or a comment did
    kSettled = 16,     // a word whose reader knew it by its UTF-8 bytes: no letters set
  };
  const char* bytes = nullptr;  // the token's bytes, valid until the next call
  std::size_t length = 0;
  TokenKind kind = TokenKind::kEnd;
  std::uint8_t flags = 0;
  int next = -1;  // for a word: the byte behind it, -1 at the end of the input

  std::string_view text() const { return {bytes, length}; }
};

// The bytes of a run of up to 16 as two little-endian eight-byte words: kRunBytes[n]
// keeps the first n.
struct RunBytes {
  std::uint64_t masks[17][2];
  constexpr RunBytes() : masks() {
    for (int n = 0; n <= 16; ++n) {
      masks[n][0] = n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
      masks[n][1] = n >= 16 ? ~std::uint64_t{0} : n <= 8 ? 0 : (std::uint64_t{1} << (8 * (n - 8))) - 1;
    }
  }
  const std::uint64_t* operator[](std::size_t n) const { return masks[n]; }
};
inline constexpr RunBytes kRunBytes;

class Lexer {
 public:
  enum class Mode { kMasks, kScalar };

  /// Reads `in` from where it stands, under `codes`; every byte read goes to
  /// `splicer` when given. Both must outlive the lexer.
  Lexer(InFile& in, Splicer* splicer, const Catcodes& codes, Mode mode = Mode::kMasks);
  Lexer(const Lexer&) = delete;
  Lexer& operator=(const Lexer&) = delete;

  /// The next token; kEnd at the end of the input, and from then on.
  Token next();
  /// The same token, but where the masks are used up and a whole mask of bytes is
  /// read they are made anew from here first, so that the common token behind them
  /// is found inline too. For a reader that takes most tokens of running text.
  Token next_in_masks();
  /// For a reader of the words of running text alone, which needs nothing of the
  /// bytes between them: the next word, when only a quiet gap lies between here and
  /// it, within the masks. The gap is not empty and holds only blanks, bytes of class
  /// other and at most one line feed behind a byte that is no blank (no paragraph
  /// ends there). The word is one that next() would give there, ending within the
  /// masks, that no digit or '^' directly precedes and that no '=' or '\\' directly
  /// follows; its flags are not set. Else nothing is taken and the result is a kEnd
  /// token. Under -u and in scalar mode it takes nothing.
  Token next_quiet_word();
  /// For a reader of words alone: the next word, or kEnd; the tokens between are
  /// passed over, and a control word with the byte behind its name, unexamined.
  /// The words are those next() gives, but without flags. Under classes where every
  /// byte but letters, the escape and the comment opener is ignored and the names
  /// of control words are made of the letters of words (Catcodes::plain()), words
  /// and the tokens between are found from masks in one loop; else through next().
  Token next_word() { return next_word(AnyWord()); }
  /// The same, but passing over, where that is cheap, words whose letters
  /// `wanted(letters, length)` rejects; the caller still judges every word returned.
  template <class Wanted>
  Token next_word(Wanted wanted);
  /// For a reader of TeX's tokens: passes over the words that follow from here one
  /// behind the other, each behind one blank and found whole in the masks, while
  /// `wanted(letters, length)` rejects them and the byte behind each is none that
  /// changes how a word is read ('=', '\\'); how many it passed over. Each is a
  /// word next() would give, flagged kAfterBlank. Under -u it passes over none.
  template <class Wanted>
  std::size_t pass_over_words(Wanted wanted);
  /// The predicate of every word.
  struct AnyWord {
    bool operator()(const char*, std::size_t) const { return true; }
  };
  /// Under -u, for a reader that knows words by their UTF-8 bytes: next_word(wanted),
  /// but a run of word bytes that the masks hold whole and that is all letters (one
  /// word, each byte from 0x80 in a letter pair) is first shown to `raw` as it stands,
  /// unconverted: it is passed over when `raw.known(bytes, length)` is true (bytes
  /// the reader was handed as a word before and wants no more) or
  /// `raw.unwanted(bytes, length)` is (a word the reader does not want); it is handed
  /// on unconverted, flagged kSettled and with no letters set, when
  /// `raw.settled(bytes, length)` is (a word whose outcome the reader knows); else it
  /// is read as next_word(wanted) reads it. Without -u the same as next_word(wanted).
  template <class Wanted, class Raw>
  Token next_word(Wanted wanted, Raw& raw);
  /// The reader of next_word(wanted, raw) that knows no word by its bytes.
  struct NoRawWords {
    bool known(const char*, std::size_t) const { return false; }
    bool unwanted(const char*, std::size_t) const { return false; }
    bool settled(const char*, std::size_t) const { return false; }
    void met(const char*, std::size_t) const {}
    void settled_word() const {}
  };
  /// For a reader of a few control words alone (the definitions reader): passes over
  /// the tokens up to the next control word whose name `wanted(name, length)` takes
  /// (the bytes behind its '\\'), adding one to `depth` for each group begin passed
  /// over and taking one away for each group end; that control word, as next() gives
  /// it, or kEnd at the end of the input (flagged kUnterminated when a comment runs to
  /// it). `starts(first, second)` may turn a control word away by the two bytes behind
  /// its '\\' before its name is read (the second may be the byte behind a name of one
  /// letter): it must take every name that `wanted` takes. Comments and control symbols
  /// are passed over whole: a brace that a control symbol names counts for none. Where
  /// the escape, the comment opener and the two braces are one byte each and names are
  /// read byte by byte (TeX's ASCII names, or no -u), the bytes between are passed over
  /// from masks of those four; else through next(), as the scalar mode always does.
  template <class Starts, class Wanted>
  Token next_control_word(Starts starts, Wanted wanted, long& depth);
  /// Whether next_control_word() may compare 32 bytes at a time where the processor
  /// can (the default), or only 16: for the tests, which compare both with the scalar mode.
  static bool& wide_masks_allowed() {
    static bool allowed = true;
    return allowed;
  }

  /// Changes the classes from the next token on.
  void set_codes(const Catcodes& codes);
  /// Reads its input anew from where it now stands (opened again), under the same
  /// classes, as a lexer made for it would; what was read of it before is dropped,
  /// not handed to the splicer. Cheaper than making a lexer, whose tables take time.
  void restart();
  const Catcodes& codes() const { return codes_; }
  /// Reads the rest of the input unexamined, every byte handed to the splicer; the
  /// next token is kEnd.
  void take_rest();

  /// Reads on from `p` instead of here(), for a reader that read the bytes from p
  /// raw and would have them lexed after all: p must be one of the bytes read up to
  /// here() since the input's buffer last moved (InFile::fill_mark()), and the lexer
  /// have no splicer. False, and nothing changes, when it is none of them.
  bool rewind_to(const char* p) {
    if (splicer_ || !base_ || p < base_ || p > at_) return false;
    at_ = p;
    return true;
  }

  /// Raw reading, for verbatim text: the next byte (-1 at the end), consumed or not.
  int peek_byte() { return at_ < end_ || refill(0) ? static_cast<unsigned char>(*at_) : -1; }
  int take_byte() {
    int c = peek_byte();
    if (c >= 0) ++at_;
    return c;
  }
  /// The bytes up to the first `delimiter` (at most 255 bytes, not empty), which is
  /// consumed but not part of the token; kRaw, flagged kUnterminated when the input
  /// ends first.
  Token take_until(std::string_view delimiter);

  /// The letters of the last word token in the internal form, valid as long as the
  /// token: its bytes, but under -u with each two-byte letter as its internal byte.
  std::string_view letters(const Token& word) const {
    return utf8_ ? std::string_view(letters_, letters_length_) : word.text();
  }

  /// How many bytes from letters(word).data() on may be read (at least as many as
  /// the letters), valid as long as the token, for copying them in one piece.
  std::size_t letters_readable(const Token& word) const {
    if (utf8_ && letters_ != word.bytes) return letters_room_;
    return word.bytes + word.length == at_ ? static_cast<std::size_t>(end_ - word.bytes) : word.length;
  }

  /// Makes up to `wanted` (at most 256) bytes from here() on readable at once,
  /// reading more when fewer are read, without consuming any: their count (fewer
  /// only at the end of the input), with `bytes` set to them. They stay valid until
  /// the next call on the lexer.
  std::size_t look_ahead(const char*& bytes, std::size_t wanted) {
    if (static_cast<std::size_t>(end_ - at_) < wanted && !input_done_ && at_) read_ahead(wanted);
    bytes = at_;
    const std::size_t readable = static_cast<std::size_t>(end_ - at_);
    return readable < wanted ? readable : wanted;
  }

  /// Where the lexer stands in the input's buffer: behind the last token or byte
  /// read. The splicer may be passed on up to it.
  const char* here() const { return at_; }
  /// The end of the bytes readable from here() on (a zero byte stands there).
  const char* readable_end() const { return end_; }

 private:
  static constexpr std::size_t kKeepLimit = 255;

  // The classes of the current table, as the lexer reads bytes: letters by the
  // active encoding, and one bit each for the masks. Lexers are made for every
  // macro body that rule inference reads, so the tables of the last few classes
  // are kept and copied rather than made again.
  void make_tables();
  void compute_tables();
  struct Tables;
  void save_tables(Tables& tables) const;
  void load_tables(const Tables& tables);
  CharClass class_of(const char* p) const { return classes_[static_cast<unsigned char>(*p)]; }
  bool is_cs_letter(unsigned char c) const { return cs_letters_[c]; }
  // Under -u: whether the two bytes at p (a kUtf8Lead byte and one more) are a letter.
  bool is_letter_pair(const char* p) const {
    unsigned char lead = static_cast<unsigned char>(p[0]);
    unsigned char tail = static_cast<unsigned char>(p[1]);
    return tail >= 0x80 && tail < 0xC0 && pair_letters_[lead - 0xC3][tail - 0x80];
  }

  // Finding the next byte that is not ignored from at_, and the end of a run of
  // word bytes from p, with masks or byte by byte.
  const char* next_live();
  const char* letters_end(const char* p);
  const char* next_live_scalar();
  const char* letters_end_scalar(const char* p);
  void make_masks(const char* from);
  void make_pair_masks(const char* from);
  // The masked loop of next_word(), for 8-bit or UTF-8 texts.
  template <bool kUtf8, class Wanted, class Raw>
  Token masked_words(Wanted wanted, Raw& raw);
  // The word ending the masked loop of next_word(), or its long way.
  Token masked_word(const char* p, std::size_t run);
  Token next_word_long_way();

  Token any_token();
  Token word_at(const char* p);
  // Under -u: the word that begins at p, with the end q of the run of its bytes;
  // `made` false when p begins none.
  Token utf8_word(const char* p, const char* q, bool& made);
  // Under -u, for a run of word bytes at p of `run` bytes within the masks: true
  // when all of it is letters (ASCII ones and letter pairs), with its letters in
  // the internal form set as the last word's; false, setting nothing, when the
  // run holds a byte that is no letter or is too long or too near the end of the
  // bytes read to be told here (utf8_word() tells it then).
  bool pair_letters(const char* p, std::size_t run);
  // The same for the run's first 16 bytes in `word` (those past the run zero).
  bool run_letters(const char* p, std::size_t run, const std::uint64_t* word);
  // The run's first 16 bytes, those past it zero, in word[0] and word[1]; false when
  // it is too long or too near the end of the bytes read.
  bool load_run(const char* p, std::size_t run, std::uint64_t* word) const {
    if (run > 16 || end_ - p < 16) return false;
    std::memcpy(word, p, 16);
    word[0] &= kRunBytes[run][0];
    word[1] &= kRunBytes[run][1];
    return true;
  }
  // The word of such a run, as utf8_word() would give it.
  ZORVEN_LEXER_INLINE Token letters_word(const char* p, std::size_t run, std::uint8_t flags) {
    at_ = p + run;
    return Token{p, run, TokenKind::kWord, flags, static_cast<unsigned char>(p[run])};
  }
  // The bytes from p to q that are letters (ASCII ones and letter pairs), in the
  // internal form in internal_; where they end.
  const char* convert_letters(const char* p, const char* q);
  // Any token but a word found inline; `made` false when the byte gave none (an
  // ignored byte behind a UTF-8 lead, or bytes kept across a refill).
  Token special_at(const char* p, bool& made);
  Token control_sequence_at(const char* p);
  Token comment_at(const char* p);
  Token line_end_at(const char* p);
  Token run_at(const char* p, CharClass kind, TokenKind token);
  Token single(const char* p, TokenKind kind);
  Token end_token();
  std::uint8_t word_flags(const char* p) const;

  // A token that runs to the end of the bytes read goes on after a refill. refill()
  // hands the bytes before the last `keep` (at most 255) on, consumes them and reads
  // more, keeping those at the front: false when no new byte came (end_ is then the
  // input's end), and base_ null when even the kept ones are lost (a read error).
  // keep_from() refills keeping the bytes from p and gives where p's byte now lies
  // (null as base_). run_on() finishes a token that runs on from p, with `rest` to
  // find where it ends.
  bool refill(std::size_t keep, std::size_t wanted = 0);
  const char* keep_from(const char* p);
  void read_ahead(std::size_t wanted);
  using Rest = const char* (Lexer::*)(const char* p);
  Token run_on(const char* p, TokenKind kind, std::uint8_t flags, Rest rest);
  void note_consumed(const char* to);
  bool line_blank_before(const char* p) const;
  // The end of a word, a control word's name or a comment that goes on at p, or
  // null when the bytes read end first and more may come: the scan then goes on
  // at resume_ (a character's first byte, or end_) once more bytes are read.
  const char* runs_on(const char* p) {
    if (input_done_) return p;
    resume_ = p;
    return nullptr;
  }
  const char* word_rest(const char* p);
  const char* name_rest(const char* p);
  const char* comment_rest(const char* p);

  // next_control_word(): the four bytes it looks for, from the classes, and whether
  // each is one byte, so that the masked loop may be taken.
  void note_control_bytes();
#if defined(__x86_64__)
  template <class Starts, class Wanted>
  Token next_control_word_wide(Starts starts, Wanted wanted, long& depth);
#endif
  template <class Starts, class Wanted, class Masks>
  Token control_word_in_masks(Starts starts, Wanted wanted, long& depth, const Masks& masks);
  template <class Wanted>
  Token next_control_word_long_way(Wanted wanted, long& depth);
  InFile& in_;
  Splicer* splicer_;
  Catcodes codes_;
  const Mode mode_;
  const bool utf8_;

  const char* base_ = nullptr;  // the first byte not yet consumed in the input
  const char* at_ = nullptr;
  const char* end_ = nullptr;
  bool input_done_ = false;  // a refill brought nothing: end_ is the input's end
  // The two bytes before base_ (0 when none), and whether the line they end holds
  // nothing but blanks so far.
  unsigned char before_[2] = {0, 0};
  bool line_blank_at_base_ = true;
  std::string side_;  // the bytes of a token that ran on over a refill
  // Under -u: the letters of the last word in the internal form, in its bytes or,
  // when it holds letters beyond ASCII, in internal_.
  std::string internal_;
  const char* letters_ = nullptr;
  std::size_t letters_length_ = 0;
  std::size_t letters_room_ = 0;  // bytes readable from letters_ when not in the input
  const char* resume_ = nullptr;
  // The last run of word bytes longer than the masks, in the input's buffer.
  const char* long_run_from_ = nullptr;
  const char* long_run_end_ = nullptr;

  // The masks: bit j for the byte at mask_base_ + j, up to mask_count_ bytes.
  const char* mask_base_ = nullptr;
  std::size_t mask_count_ = 0;
  std::uint64_t letter_mask_ = 0;
  std::uint64_t ignored_mask_ = 0;  // bits past mask_count_ set
  // Under -u: the bytes from 0x80, and those of them that are no part of a letter
  // pair (a lead and its continuation, both within the masks).
  std::uint64_t high_mask_ = 0;
  std::uint64_t unpaired_mask_ = 0;

  CharClass classes_[256];
  bool cs_letters_[256];
  // The bytes a word may hold: its letters, and under -u every byte of a UTF-8
  // sequence that may be one (the masks' letter bits); which of them are letters
  // tells utf8_word().
  bool word_bytes_[256];
  bool pair_letters_[3][64];       // under -u: C3..C5 followed by 80..BF
  unsigned char pair_internal_[3][64];  // and their internal bytes
  // Under -u: the internal byte of each letter pair, by its lead C3..C5 and its
  // continuation 80..BF (index (lead - C3) * 64 + continuation - 80); 0 for a pair
  // that is no letter.
  unsigned char pair_letter_[3 * 64];
  // Under -u: the letter pairs of each lead C0..FF (index lead - C0), bit k for the
  // continuation 80 + k.
  std::uint64_t pair_tails_[64];
  std::uint64_t mask_bits_[4][256];  // bit 0 letter, bit 32 ignored, shifted by k
  NoteBytes control_bytes_;
  bool control_in_masks_ = false;
  bool blank_before_word_ = false;   // the blank is of class blank, the tab too
  bool words_in_masks_ = false;      // next_word() may find the tokens in its masks
};

// The common token is found here, inline: a word that the masks hold whole, right
// behind ignored bytes; every other in any_token().
ZORVEN_LEXER_INLINE Token Lexer::next() {
  std::size_t offset = static_cast<std::size_t>(at_ - mask_base_);
  if (mode_ == Mode::kMasks && offset < mask_count_) {
    // One blank between words, where blanks are no ignored bytes: the word's flag
    // tells of it, and the blank is handed on with the word.
    std::uint8_t after_blank = 0;
    if (*at_ == ' ' && blank_before_word_ && offset + 1 < mask_count_ &&
        class_of(at_ + 1) == CharClass::kLetter) {
      ++offset;
      after_blank = Token::kAfterBlank;
    }
    const std::uint64_t live = ~ignored_mask_ >> offset;
    if (live) {
      offset += static_cast<std::size_t>(__builtin_ctzll(live));
      const std::uint64_t after = ~(letter_mask_ >> offset);
      const std::size_t run = after ? static_cast<std::size_t>(__builtin_ctzll(after)) : 64;
      if (run && offset + run < mask_count_) {
        const char* p = mask_base_ + offset;
        const char* q = p + run;
        if (!utf8_) {
          at_ = q;
          return Token{p, run, TokenKind::kWord,
                       static_cast<std::uint8_t>(word_flags(p) | after_blank),
                       static_cast<unsigned char>(*q)};
        }
        if (pair_letters(p, run))
          return letters_word(p, run, static_cast<std::uint8_t>(word_flags(p) | after_blank));
        bool made = true;
        Token token = utf8_word(p, q, made);
        token.flags |= after_blank;
        if (made) return token;
      }
      // A byte of punctuation on its own, and the line feed of a line that holds more
      // than blanks, as any_token() would find them.
      const char* p = mask_base_ + offset;
      if (!run && offset + 1 < mask_count_ && p > base_) {
        const CharClass kind = class_of(p);
        if (kind == CharClass::kOther && class_of(p + 1) != CharClass::kOther) {
          at_ = p + 1;
          return Token{p, 1, TokenKind::kOther};
        }
        const CharClass before = class_of(p - 1);
        if (kind == CharClass::kLineEnd && before != CharClass::kBlank &&
            before != CharClass::kIgnored && before != CharClass::kLineEnd) {
          at_ = p + 1;
          return Token{p, 1, TokenKind::kLineEnd};
        }
        // Braces, math shifts, and control sequences that end within the bytes read
        // (names of TeX's ASCII letters, or where no UTF-8 letter may stand).
        switch (kind) {
          case CharClass::kGroupBegin:
            at_ = p + 1;
            return Token{p, 1, TokenKind::kGroupBegin};
          case CharClass::kGroupEnd:
            at_ = p + 1;
            return Token{p, 1, TokenKind::kGroupEnd};
          case CharClass::kMathShift:
            at_ = p + 1;
            return Token{p, 1, TokenKind::kMathShift};
          case CharClass::kBlank:  // a lone blank before a command or a brace
            if (class_of(p + 1) == CharClass::kBlank || class_of(p + 1) == CharClass::kLetter) break;
            at_ = p + 1;
            return Token{p, 1, TokenKind::kBlanks};
          case CharClass::kEscape:
            if (end_ - p >= 3 && (codes_.ascii_names() || !utf8_)) {
              const char* q = p + 1;
              if (!is_cs_letter(static_cast<unsigned char>(*q))) {
                at_ = p + 2;
                return Token{p, 2, TokenKind::kControlSymbol};
              }
              while (q < end_ && is_cs_letter(static_cast<unsigned char>(*q))) ++q;
              if (q < end_) {
                at_ = q;
                return Token{p, static_cast<std::size_t>(q - p), TokenKind::kControlWord};
              }
            }
            break;
          default:
            break;
        }
      }
    }
  }
  return any_token();
}

ZORVEN_LEXER_INLINE Token Lexer::next_in_masks() {
  if (mode_ == Mode::kMasks && static_cast<std::size_t>(at_ - mask_base_) >= mask_count_ &&
      end_ - at_ > 64)
    make_masks(at_);
  return next();
}

ZORVEN_LEXER_INLINE Token Lexer::next_quiet_word() {
  std::size_t offset = static_cast<std::size_t>(at_ - mask_base_);
  if (offset >= mask_count_) {
    if (mode_ != Mode::kMasks || end_ - at_ <= 64) return Token{};
    make_masks(at_);
    offset = 0;
  }
  const std::uint64_t letters = letter_mask_ >> offset;
  if (utf8_ || (letters & 1) || !letters || at_ <= base_) return Token{};
  const std::size_t gap = static_cast<std::size_t>(__builtin_ctzll(letters));
  const std::uint64_t after = ~(letters >> gap);
  const std::size_t run = after ? static_cast<std::size_t>(__builtin_ctzll(after)) : 64;
  if (offset + gap + run >= mask_count_) return Token{};  // the word may go on past the masks
  const char* const p = at_ + gap;
  const unsigned char next = static_cast<unsigned char>(p[run]);
  const unsigned char before = static_cast<unsigned char>(p[-1]);
  if (next == '=' || next == '\\' || (before >= '0' && before <= '9') || before == '^')
    return Token{};
  bool line_end = false;
  for (const char* q = at_; q < p; ++q) {
    const CharClass kind = class_of(q);
    if (kind == CharClass::kBlank || kind == CharClass::kOther) continue;
    if (kind != CharClass::kLineEnd || line_end) return Token{};
    line_end = true;
  }
  if (line_end) {
    const CharClass last = class_of(at_ - 1);
    if (last == CharClass::kBlank || last == CharClass::kIgnored || last == CharClass::kLineEnd)
      return Token{};
  }
  at_ = p + run;
  return Token{p, run, TokenKind::kWord, 0, next};
}

// The masked loop: from at_ it jumps from one byte that is not ignored to the next.
// A word or a control sequence that ends within the masks, and a comment whose line
// feed is read, is taken here; where the masks end first, they are made anew from
// there; what lies across the end of the bytes read takes the long way.
template <class Wanted>
ZORVEN_LEXER_INLINE Token Lexer::next_word(Wanted wanted) {
  NoRawWords none;
  return next_word(wanted, none);
}

template <class Wanted, class Raw>
ZORVEN_LEXER_INLINE Token Lexer::next_word(Wanted wanted, Raw& raw) {
  if (!words_in_masks_) return next_word_long_way();
  NoRawWords none;
  return utf8_ ? masked_words<true>(wanted, raw) : masked_words<false>(wanted, none);
}

// The loop is made once for each encoding, so that the 8-bit one asks nothing of it.
template <bool kUtf8, class Wanted, class Raw>
ZORVEN_LEXER_INLINE Token Lexer::masked_words(Wanted wanted, Raw& raw) {
  for (;;) {
    const char* const base = mask_base_;
    const std::size_t count = mask_count_;
    const std::uint64_t letters = letter_mask_;
    const std::uint64_t live_bytes = ~ignored_mask_;
    const std::uint64_t high = high_mask_;
    const std::uint64_t unpaired = unpaired_mask_;
    // at_ and the masks lie in the input's buffer: one unsigned comparison tells
    // whether at_ is within them.
    std::size_t offset = static_cast<std::size_t>(at_ - base);
    if (offset >= count) {
      // Masks of other bytes, or none yet: made from here.
      if (end_ - at_ < 3) return next_word_long_way();
      make_masks(at_);
      continue;
    }
    while (offset < count) {
      const std::uint64_t live = live_bytes >> offset;
      if (!live) {
        offset = count;
        break;
      }
      offset += static_cast<std::size_t>(__builtin_ctzll(live));
      const std::uint64_t after = ~(letters >> offset);
      std::size_t run = after ? static_cast<std::size_t>(__builtin_ctzll(after)) : 64;
      if (run) {
        if (offset + run >= count) break;
        // An 8-bit word's bytes are its letters, and so are a UTF-8 word's when all
        // its bytes are letters: one not wanted is passed over here.
        if constexpr (kUtf8) {
          // A run with no unpaired byte is letters alone: one word, shown as it stands,
          // and one that `raw` may want is handed on without asking `wanted`.
          if constexpr (!std::is_same_v<Raw, NoRawWords>) {
            const char* const p = base + offset;
            if (!unpaired || !(unpaired >> offset & ((std::uint64_t{1} << run) - 1))) {
              if (raw.known(p, run) || raw.unwanted(p, run)) {
                offset += run;
                continue;
              }
              if (raw.settled(p, run)) return letters_word(p, run, Token::kSettled);
              return pair_letters(p, run) ? letters_word(p, run, 0) : masked_word(p, run);
            }
          }
          if (!pair_letters(base + offset, run)) return masked_word(base + offset, run);
          if (std::is_same_v<Wanted, AnyWord> || wanted(letters_, letters_length_))
            return letters_word(base + offset, run, 0);
        } else {
          if (std::is_same_v<Wanted, AnyWord> || wanted(base + offset, run))
            return letters_word(base + offset, run, 0);
        }
        offset += run;
        continue;
      }
      if (class_of(base + offset) == CharClass::kComment) {
        const void* line_feed = std::memchr(base + offset, '\n', static_cast<std::size_t>(end_ - base - offset));
        if (!line_feed) break;
        offset = static_cast<std::size_t>(static_cast<const char*>(line_feed) + 1 - base);
        continue;
      }
      // '\' and a name, with the byte behind it; or '\' and one byte.
      if (offset + 1 >= count) break;
      const std::uint64_t name_after = ~(letters >> (offset + 1));
      run = name_after ? static_cast<std::size_t>(__builtin_ctzll(name_after)) : 64;
      if (!run) {
        offset += 2;
        continue;
      }
      if (offset + 1 + run >= count || (kUtf8 && (high >> (offset + 1) & ((std::uint64_t{1} << run) - 1))))
        break;
      offset += run + 2;
    }
    // Where the loop stopped the masks are made anew, unless that is where they
    // begin (a word longer than they are) or near the end of the bytes read.
    if (offset == 0) return next_word_long_way();
    at_ = base + offset;
    if (end_ - at_ < 3) return next_word_long_way();
    make_masks(at_);
  }
}

// The masked loop of next_control_word(): from at_ it jumps from one of the four
// bytes to the next, 64 bytes at a time. Braces are counted here; a comment whose
// line feed is read, a control symbol and a control word that ends within the bytes
// read are passed over here; what runs across the end of the bytes read is read by
// next().
template <class Starts, class Wanted>
ZORVEN_LEXER_INLINE Token Lexer::next_control_word(Starts starts, Wanted wanted, long& depth) {
  if (mode_ != Mode::kMasks || !control_in_masks_) return next_control_word_long_way(wanted, depth);
#if defined(__x86_64__)
  if (wide_masks_allowed() && has_wide_masks()) return next_control_word_wide(starts, wanted, depth);
#endif
  return control_word_in_masks(starts, wanted, depth, NarrowMasks(control_bytes_));
}

#if defined(__x86_64__)
// The masked loop compiled for the processor's 32-byte comparisons.
template <class Starts, class Wanted>
__attribute__((target("avx2"))) Token Lexer::next_control_word_wide(Starts starts, Wanted wanted, long& depth) {
  return control_word_in_masks(starts, wanted, depth, WideMasks(control_bytes_));
}
#endif

template <class Starts, class Wanted, class Masks>
ZORVEN_LEXER_INLINE Token Lexer::control_word_in_masks(Starts starts, Wanted wanted, long& depth,
                                                       const Masks& masks) {
  const NoteBytes bytes = control_bytes_;
  long braces = 0;  // the depth's change, kept apart until the loop ends
  for (;;) {
    if (at_ == end_ && !refill(0)) {
      depth += braces;
      return end_token();
    }
    const char* const block = at_;
    const std::size_t count = std::min<std::size_t>(64, static_cast<std::size_t>(end_ - block));
    std::uint64_t found = masks(block, count);
    const char* resume = block + count;  // where the lexer goes on behind the block
    while (found) {
      const std::size_t at = static_cast<std::size_t>(__builtin_ctzll(found));
      const char* const p = block + at;
      const char c = *p;
      if (c == bytes.group_begin) {
        ++braces;
        found &= found - 1;
        continue;
      }
      if (c == bytes.group_end) {
        --braces;
        found &= found - 1;
        continue;
      }
      if (c == bytes.comment) {
        if (const void* line_feed = std::memchr(p, '\n', static_cast<std::size_t>(end_ - p))) {
          resume = static_cast<const char*>(line_feed) + 1;
          break;
        }
        at_ = p;
        const Token comment = next();  // read on, to its line feed or the end
        if (comment.kind == TokenKind::kComment && comment.bytes[comment.length - 1] != '\n') {
          depth += braces;
          at_ = end_;
          return Token{nullptr, 0, TokenKind::kEnd, Token::kUnterminated};
        }
        resume = at_;
        break;
      }
      // An escape. A zero byte, no letter of names, stands at end_.
      const char* q = p + 1;
      std::size_t behind = at + 2;  // a control symbol's
      // A name turned away by its first bytes is passed over as bytes of no note.
      if (end_ - p >= 3 && is_cs_letter(static_cast<unsigned char>(*q)) && starts(q[0], q[1])) {
        do ++q;
        while (is_cs_letter(static_cast<unsigned char>(*q)));
        behind = static_cast<std::size_t>(q - block);
        if (q != end_ && wanted(p + 1, static_cast<std::size_t>(q - p - 1))) {
          depth += braces;
          at_ = q;
          return Token{p, static_cast<std::size_t>(q - p), TokenKind::kControlWord};
        }
      }
      if (end_ - p < 3 || q == end_) {
        // Read on across a refill, or at the end of the input.
        at_ = p;
        const Token token = next();
        if (token.kind == TokenKind::kControlWord && wanted(token.bytes + 1, token.length - 1)) {
          depth += braces;
          return token;
        }
        resume = at_;
        break;
      }
      if (behind >= count) {
        resume = block + behind;
        break;
      }
      found &= ~std::uint64_t{0} << behind;
    }
    at_ = resume;
  }
}

template <class Wanted>
Token Lexer::next_control_word_long_way(Wanted wanted, long& depth) {
  for (;;) {
    const Token token = next();
    switch (token.kind) {
      case TokenKind::kEnd:
        return token;
      case TokenKind::kGroupBegin:
        ++depth;
        break;
      case TokenKind::kGroupEnd:
        --depth;
        break;
      case TokenKind::kControlWord:
        if (wanted(token.bytes + 1, token.length - 1)) return token;
        break;
      case TokenKind::kComment:
        if (token.bytes[token.length - 1] != '\n') return Token{nullptr, 0, TokenKind::kEnd, Token::kUnterminated};
        break;
      default:
        break;
    }
  }
}

template <class Wanted>
ZORVEN_LEXER_INLINE std::size_t Lexer::pass_over_words(Wanted wanted) {
  if (std::is_same_v<Wanted, AnyWord> || mode_ != Mode::kMasks || utf8_ || !blank_before_word_)
    return 0;
  std::size_t offset = static_cast<std::size_t>(at_ - mask_base_);
  std::size_t passed = 0;
  while (offset + 1 < mask_count_ && mask_base_[offset] == ' ' && (letter_mask_ >> (offset + 1) & 1)) {
    const std::uint64_t after = ~(letter_mask_ >> (offset + 1));
    const std::size_t run = after ? static_cast<std::size_t>(__builtin_ctzll(after)) : 64;
    const std::size_t end = offset + 1 + run;
    if (end >= mask_count_) break;  // the word may go on past the masks
    const char next = mask_base_[end];
    if (next == '=' || next == '\\' || wanted(mask_base_ + offset + 1, run)) break;
    offset = end;
    ++passed;
  }
  at_ = mask_base_ + offset;
  return passed;
}

// The run is read as two eight-byte words, when 16 bytes are readable from p: the
// bytes from 0x80 have their top bit set, the leads (from 0xC0) the next one too,
// and the run is well formed when each continuation stands right behind a lead.
// Then each lead and its continuation become one internal byte, the ASCII bytes
// between them copied on 16 at a time from a copy of the run.
ZORVEN_LEXER_INLINE bool Lexer::pair_letters(const char* p, std::size_t run) {
  std::uint64_t word[4] = {0, 0, 0, 0};
  return load_run(p, run, word) && run_letters(p, run, word);
}

ZORVEN_LEXER_INLINE bool Lexer::run_letters(const char* p, std::size_t run, const std::uint64_t* word) {
  constexpr std::uint64_t kTops = 0x8080808080808080u;
  const std::uint64_t high0 = word[0] & kTops;
  const std::uint64_t high1 = word[1] & kTops;
  if (!(high0 | high1)) {
    letters_ = p;
    letters_length_ = run;
    return true;
  }
  const std::uint64_t leads0 = high0 & word[0] << 1;
  const std::uint64_t leads1 = high1 & word[1] << 1;
  // Continuations behind leads, and a lead last in the run has none.
  if ((high0 ^ leads0) != leads0 << 8 || (high1 ^ leads1) != (leads1 << 8 | leads0 >> 56) ||
      leads1 >> 56)
    return false;
  char raw[32] = {};
  std::memcpy(raw, word, 16);
  char* const start = &internal_[0];
  char* to = start;
  std::size_t from = 0;
  auto take_pair = [&](std::size_t at) {
    const unsigned lead = static_cast<unsigned char>(raw[at]) - 0xC3u;
    const unsigned char letter =
        lead < 3 ? pair_letter_[lead * 64 + (static_cast<unsigned char>(raw[at + 1]) - 0x80u)] : 0;
    std::memcpy(to, raw + from, 16);
    to += at - from;
    *to++ = static_cast<char>(letter);
    from = at + 2;
    return letter != 0;
  };
  for (std::uint64_t leads = leads0; leads; leads &= leads - 1)
    if (!take_pair(static_cast<std::size_t>(__builtin_ctzll(leads)) / 8)) return false;
  for (std::uint64_t leads = leads1; leads; leads &= leads - 1)
    if (!take_pair(8 + static_cast<std::size_t>(__builtin_ctzll(leads)) / 8)) return false;
  std::memcpy(to, raw + from, 16);
  to += run - from;
  letters_ = start;
  letters_length_ = static_cast<std::size_t>(to - start);
  letters_room_ = internal_.size();
  return true;
}

ZORVEN_LEXER_INLINE Token Lexer::masked_word(const char* p, std::size_t run) {
  const char* q = p + run;
  if (!utf8_) {
    at_ = q;
    return Token{p, run, TokenKind::kWord, 0, static_cast<unsigned char>(*q)};
  }
  bool made = true;
  Token token = utf8_word(p, q, made);
  if (made && token.kind == TokenKind::kWord) {
    token.flags = 0;
    return token;
  }
  return next_word_long_way();
}

ZORVEN_LEXER_INLINE std::uint8_t Lexer::word_flags(const char* p) const {
  unsigned char b1 = p > base_ ? static_cast<unsigned char>(p[-1]) : before_[1];
  if (b1 >= '0' && b1 <= '9') return Token::kAfterDigit;
  if (b1 != '^') return 0;
  unsigned char b2 = p > base_ + 1 ? static_cast<unsigned char>(p[-2])
                     : p > base_     ? before_[1]
                                     : before_[0];
  return b2 == '^' ? Token::kAfterCarets : 0;
}

// The next byte at or after at_ that is not ignored, reading more as needed; null
// at the end of the input.
ZORVEN_LEXER_INLINE const char* Lexer::next_live() {
  for (;;) {
    std::size_t offset = static_cast<std::size_t>(at_ - mask_base_);
    if (at_ < mask_base_ || offset >= mask_count_) {
      if (at_ == end_ && !refill(0)) return nullptr;
      make_masks(at_);
      continue;
    }
    std::uint64_t live = ~ignored_mask_ >> offset;
    if (live) return mask_base_ + offset + static_cast<std::size_t>(__builtin_ctzll(live));
    at_ = mask_base_ + mask_count_;
  }
}

// The end of the run of letters that begins at p, within the bytes read.
// A run longer than the masks is walked once: its end is kept, since under -u the
// tokens taken from it one by one (letters between bytes that are none) would
// otherwise walk it again each.
ZORVEN_LEXER_INLINE const char* Lexer::letters_end(const char* p) {
  if (p >= long_run_from_ && p < long_run_end_) return long_run_end_;
  const char* const from = p;
  auto ends_at = [this, from](const char* end, bool walked) {
    if (walked) {
      long_run_from_ = from;
      long_run_end_ = end;
    }
    return end;
  };
  for (bool walked = false;; walked = true) {
    std::size_t offset = static_cast<std::size_t>(p - mask_base_);
    if (p < mask_base_ || offset >= mask_count_) {
      if (p == end_) return ends_at(p, walked);
      make_masks(p);
      continue;
    }
    std::uint64_t after = ~(letter_mask_ >> offset);
    std::size_t run = after ? static_cast<std::size_t>(__builtin_ctzll(after)) : 64;
    if (offset + run < mask_count_) return ends_at(p + run, walked);
    p = mask_base_ + mask_count_;
  }
}

#endif  // ZORVEN_TEX_LEXER_H_
