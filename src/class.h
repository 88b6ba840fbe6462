// The tool's own strings and entries.
//
// CString: the word string. A heap copy of a NUL-terminated byte text whose
//   equality and order are those of the active comparison `compare`, not of bytes.
// Entry: one item of the word list, a sought word (key) and its index form, compared
//   by the key alone; it reads and writes itself as one line of the LW file.
// TString: the TeX scanner. A CString holding the current word, reading a TeX text
//   word by word and copying every byte it reads to an attached output.
#ifndef ZORVEN_CLASS_H_
#define ZORVEN_CLASS_H_

#include <cstdint>
#include <cstring>

#include "csort.h"
#include "messages.h"
#include "objects.h"
#include "textstream.h"
#include "utf8.h"

class CString : public String {
 public:
  /// A copy of `text`; the empty text (or none) holds no block.
  /// Ends the run with "Not enough memory." when the block cannot be had.
  CString(const char* text = "");
  CString(const CString& other);
  ~CString() override;

  /// Replaces the text, reusing the block when the length is unchanged.
  /// Ends the run with "Not enough memory." when a new block cannot be had.
  CString& operator=(const char* text);
  CString& operator=(const CString& other) { return *this = other.str(); }

  int isEqual(const Object& other) const final;
  int isLessThan(const Object& other) const final;

 private:
  void hold_copy(const char* text, std::size_t size);
};

class Entry : public Sortable {
 public:
  /// Empty key and index form.
  Entry();
  /// Copies of the other entry's key and index form.
  Entry(const Entry& other);
  ~Entry() override;
  Entry& operator=(const Entry&) = delete;

  ClassNumber isA() const override { return kEntryClass; }
  const char* nameOf() const override { return "Entry"; }
  unsigned hashValue() const override { return 0; }
  /// Keys equal by the active comparison; `other` is an entry.
  int isEqual(const Object& other) const override;
  /// Key before the other's key by the active comparison; `other` is an entry.
  int isLessThan(const Object& other) const override;
  /// Writes the entry as one LW file line.
  void printOn(OutFile& out) const override;
  /// Writes the key as the texts are written: in UTF-8 under -u.
  void printKeyOn(OutFile& out) const;

  /// The key becomes the word, the index form the empty text.
  void setkey(const String& word) { setkey(word.str()); }
  void setkey(const char* word);
  /// What the lines read so far held that the reader passes over, for warnings:
  /// how many of each kind, and the number (as counted in `*lines`) of the first.
  struct Unread {
    unsigned long without_entry = 0;  // lines with letters after a non-letter, no key
    unsigned long first_without_entry = 0;
    unsigned long forms_after_tab = 0;  // index forms behind a tab, not read
    unsigned long first_form_after_tab = 0;
  };
  /// Reads the next LW line that holds an entry into this one: 1, or 0 at the end
  /// of the file. Ends the run with "Can't read from input file." on a read error.
  /// Counts the lines it reads in `*lines` when given, and what they held that it
  /// passed over in `*unread` when given (with `lines`).
  int read(InFile& in, unsigned long* lines = nullptr, Unread* unread = nullptr);

  const CString& getkey() const { return *key; }
  /// The index form: the empty text when the entry has none.
  const CString& getindexform() const;
  /// Sets the index form; the empty text leaves the entry without one. Ends the run
  /// with "Not enough memory." when it cannot be held.
  void setindexform(const char* form) { set_index_form(form); }

 private:
  void set_index_form(const char* form);

  CString* key;
  CString* indexform;  // null when the entry has no index form
};

/// Under -l a key of the LW file may be a phrase: runs of letters joined by single
/// ties ("binary~search"); otherwise a key is one run of letters.
extern bool read_phrase_keys;

class TString : public CString {
 public:
  explicit TString(const char* text = "") : CString(text), room_(length) {}
  TString(const TString&) = delete;
  TString& operator=(const TString&) = delete;
  TString& operator=(const char* text) {
    CString::operator=(text);
    room_ = length;
    return *this;
  }
  TString& operator=(const CString& other) { return *this = other.str(); }

  /// One byte of `in`, copied to `out` when attached: 0..255, or -1 when none could
  /// be read. Ends the run with "Can't write to output file." when the copy fails.
  int getcpy() {
    if (!in || in->bad()) return -1;
    int c = in->get();
    if (c < 0) return -1;
    if (out) {
      out->put(static_cast<char>(c));
      if (out->bad()) fail_write();
    }
    return c;
  }

  /// Advances to the next word of running text: 1 with the word as this string's
  /// text, 0 when the input holds no further word. Ends the run with "Can't read
  /// from input file." on a read error.
  int getword() {
    if (!in) return 0;
    return use_utf8 ? getword_by_characters() : getword_in_blocks();
  }
  /// Hands each further word to `take(word, length)`, with the word as this
  /// string's text, as a loop over getword() would, but without the cost of a call
  /// per word. Ends the run as getword() does.
  template <class Take>
  void each_word(Take take) {
    each_word(take, [](const char*, std::size_t) { return true; });
  }
  /// The same for a taker that wants only some words: each word goes to `take`
  /// only when `wanted(bytes, length)` is true of it, and that test may see the
  /// word's bytes where they lie in the input (not NUL-terminated), before the word
  /// is copied.
  template <class Take, class Wanted>
  void each_word(Take take, Wanted wanted) {
    if (!in) return;
    if (use_utf8) {
      while (getword_by_characters())
        if (wanted(str(), size())) take(str(), size());
      return;
    }
    Cursor cursor(*in, out, scanned_);
    while (next_word(cursor)) {
      if (wanted(text, length - 1)) take(text, length - 1);
      take_words_in_masks(cursor, take, wanted);
    }
  }

  OutFile* out = nullptr;  // attached by the caller, not owned
  InFile* in = nullptr;    // attached by the caller, not owned

 private:
  // The part of the input's buffer that is scanned but not yet passed on, kept from
  // one word to the next while the buffer's fill is the same.
  struct Scanned {
    const char* from = nullptr;
    const char* at = nullptr;
    const char* end = nullptr;
    std::uint64_t fill = 0;
  };

  // A view of the input's buffer: the bytes from `from` to `at` are scanned, and are
  // handed to the output and consumed when more bytes are needed, when a word is
  // handed out, or at the end. It starts from the view kept, and keeps its own when
  // it goes, so that a call starts where the last one ended.
  class Cursor {
   public:
    Cursor(InFile& in, OutFile* out, Scanned& kept) : in_(in), out_(out), kept_(kept) {
      if (kept.from && kept.fill == in.fill_mark()) {
        from = kept.from;
        at = kept.at;
        end = kept.end;
      }
    }
    ~Cursor() { kept_ = Scanned{from, at, end, in_.fill_mark()}; }
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    /// True when a byte is at `at`, reading more when the scanned ones are used up.
    bool more() { return at < end || read_more(); }
    /// Hands the scanned bytes to the output, to be copied once it is written to or
    /// the buffer moves, and consumes them.
    void pass_on() {
      std::size_t count = static_cast<std::size_t>(at - from);
      if (count == 0) return;
      if (out_) out_->put_later(from, count);
      in_.consume(count);
      from = at;
    }
    /// Scans past the letters in this block, or over as many blocks as they take.
    void skip_letters_in_block();
    void skip_letters();

    const char* from = nullptr;
    const char* at = nullptr;
    const char* end = nullptr;

   private:
    bool read_more();

    InFile& in_;
    OutFile* out_;
    Scanned& kept_;
  };

  // Which bytes ahead are letters and which open a comment or a control sequence.
  struct ByteMasks {
    /// True when the masks hold for the byte at `at` of the buffer's fill `fill`.
    bool cover(const char* at, std::uint64_t fill) const {
      return filled == fill && at >= base && at < base + count;
    }
    void make(const char* from, const char* end, std::uint64_t fill);

    const char* base = nullptr;
    std::size_t count = 0;
    std::uint64_t filled = 0;
    std::uint64_t letters = 0;   // bit j: the byte at base + j is a letter
    std::uint64_t specials = 0;  // bit j: it is '%' or a backslash
  };

  // 8-bit texts are scanned over whole buffers of the input; UTF-8 texts one
  // character at a time.
  int getword_in_blocks();
  int next_word(Cursor& cursor);
  template <class Take, class Wanted>
  void take_words_in_masks(Cursor& cursor, Take& take, Wanted& wanted);
  int getword_by_characters();
  void take_word(Cursor& cursor);
  void pass_special(Cursor& cursor);
  // Holds `count` bytes as the word, in a block kept as long as words fit in it.
  void hold_word(const char* bytes, std::size_t count);
  static constexpr std::size_t kSmallestBlock = 32;

  // One character: a byte, or under -u a whole UTF-8 sequence read as its internal
  // byte. Every byte of it is copied.
  int getch() { return use_utf8 ? getch_utf8() : getcpy(); }
  int getch_utf8();
  // The next character without consuming it, and its length in bytes; -1 at the end.
  int peekch(std::size_t& length);

  void skip_comment();
  int skip_control_sequence();
  void take_word_by_characters(int first_letter);

  std::size_t room_;  // bytes of the held block; `length` may be less
  ByteMasks masks_;
  Scanned scanned_;
};

// The common case of next_word(), in one loop: each short word of the buffer is
// handed to `take`, and the masks are made anew as the words run on; a word that is
// not wanted is passed over without being copied. It stops before anything else (a
// comment or control sequence, a long word, the last 64 bytes of the buffer), which
// next_word() then takes the long way. The masks are read into locals, since the
// word's bytes are written through a char pointer.
template <class Take, class Wanted>
void TString::take_words_in_masks(Cursor& cursor, Take& take, Wanted& wanted) {
  const char* at = cursor.at;
  const std::uint64_t fill = in->fill_mark();
  if (!masks_.cover(at, fill) || room_ < kSmallestBlock) return;
  const char* const end = cursor.end;
  char* const held = text;
  for (;;) {
    const char* const base = masks_.base;
    const std::size_t count = masks_.count;
    const std::uint64_t letters = masks_.letters;
    const std::uint64_t specials = masks_.specials;
    std::size_t offset = static_cast<std::size_t>(at - base);
    std::uint64_t ahead = (letters | specials) >> offset;
    if (ahead) offset += static_cast<std::size_t>(__builtin_ctzll(ahead));
    std::uint64_t after = ~(letters >> offset);
    std::size_t word_length = after ? static_cast<std::size_t>(__builtin_ctzll(after)) : 64;
    if (!ahead || offset + word_length >= count) {
      // The masks end before the next word does: new ones from the word, or from
      // their end, while a whole set of them fits in the buffer.
      const char* from = ahead ? base + offset : base + count;
      if (from == base || end - from < 64) break;
      at = from;
      masks_.make(at, end, fill);
      continue;
    }
    if (specials >> offset & 1) break;
    const char* word = base + offset;
    if (!wanted(word, word_length)) {
      at = word + word_length;  // its bytes are passed on with the next word's
      continue;
    }
    if (word_length >= kSmallestBlock || word + kSmallestBlock > end) break;
    std::memcpy(held, word, kSmallestBlock);  // a fixed size copies fastest
    held[word_length] = '\0';
    length = word_length + 1;
    at = word + word_length;
    cursor.at = at;
    cursor.pass_on();
    take(held, word_length);
  }
  cursor.at = at;
}

#endif  // ZORVEN_CLASS_H_
