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
#include <type_traits>

#include "csort.h"
#include "messages.h"
#include "objects.h"
#include "tex/lexer.h"
#include "tex/splicer.h"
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
  ~TString() override;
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
  /// It reads past the scanner: not for use once getword() or each_word() has run.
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
  int getword();
  /// Hands each further word to `take(word, length)`, with the word as this
  /// string's text, as a loop over getword() would, but without the cost of a call
  /// per word. Ends the run as getword() does.
  template <class Take>
  void each_word(Take take) {
    each_word(take, [](const char*, std::size_t) { return true; });
  }
  /// The same for a taker that wants only some words: each word goes to `take`
  /// only when `wanted(bytes, length)` is true of it, and that test may see the
  /// word's letters (in the internal form) before the word is held, not
  /// NUL-terminated.
  template <class Take, class Wanted>
  void each_word(Take take, Wanted wanted) {
    Lexer::NoRawWords none;
    each_word(take, wanted, none);
  }
  /// The same for a taker that, under -u, also knows words by their UTF-8 bytes (see
  /// Lexer::next_word(wanted, raw)): a word that `raw.known()` or `raw.unwanted()`
  /// turns away is not handed on; for one that `raw.settled()` knows,
  /// `raw.settled_word()` is called instead of `take`, with the output up to the
  /// word and this string's text unchanged; `raw.met(bytes, length)` is told the
  /// UTF-8 bytes of every other word once `take` has had it.
  template <class Take, class Wanted, class Raw>
  void each_word(Take take, Wanted wanted, Raw& raw);

  OutFile* out = nullptr;  // attached by the caller, not owned
  InFile* in = nullptr;    // attached by the caller, not owned

 private:
  // The reading of one input: its lexer, under the plain classes, and the splicer
  // that copies it to the output.
  struct Reading {
    Reading(InFile& input, OutFile* output)
        : splicer(output), lexer(input, &splicer, Catcodes::plain()) {}
    Splicer splicer;
    Lexer lexer;
  };
  Reading& reading();

  // Holds the word's letters (in the internal form) as the text.
  void hold(const Token& word, std::string_view letters, const Lexer& lexer) {
    const std::size_t count = letters.size();
    if (count >= room_ || room_ < kSmallestBlock) make_room(count + 1);
    // A short word is copied in a fixed size, which copies fastest.
    if (count < kSmallestBlock && lexer.letters_readable(word) >= kSmallestBlock)
      std::memcpy(text, letters.data(), kSmallestBlock);
    else
      std::memcpy(text, letters.data(), count);
    text[count] = '\0';
    length = count + 1;
  }
  void make_room(std::size_t size);
  static constexpr std::size_t kSmallestBlock = 32;

  std::size_t room_;  // bytes of the held block; `length` may be less
  Reading* reading_ = nullptr;
};

// The plain reading of TeX: the words the lexer reads alone (next_word()) under the
// plain classes (csort.h's letters, '\' and '%', every other byte ignored). Every
// other token is a control word or symbol, or a comment, and only words count:
// white space and every other byte that is no letter, the zero byte
// included, are passed over; '%' opens a comment to the end of the line; '\' opens
// a control sequence, whose name is passed over, and the byte that ends a control
// word's name is consumed with it, so that a '%' or '\' there opens nothing. Every
// byte read goes to `out`; when a word is handed on, the output, as any later write
// to it sees it, ends with its last letter.
template <class Take, class Wanted, class Raw>
void TString::each_word(Take take, Wanted wanted, Raw& raw) {
  if (!in) return;
  Reading& current = reading();
  Lexer& lexer = current.lexer;
  for (;;) {
    const Token word = lexer.next_word(wanted, raw);
    if (word.kind == TokenKind::kEnd) break;
    if constexpr (!std::is_same_v<Raw, Lexer::NoRawWords>) {
      if (word.flags & Token::kSettled) {
        current.splicer.pass_to(lexer.here());
        raw.settled_word();
        continue;
      }
    }
    const std::string_view letters = lexer.letters(word);
    if (!wanted(letters.data(), letters.size())) continue;
    hold(word, letters, lexer);
    current.splicer.pass_to(lexer.here());
    take(text, letters.size());
    if constexpr (!std::is_same_v<Raw, Lexer::NoRawWords>) raw.met(word.bytes, word.length);
  }
  if (in->bad()) fail_read();
}

#endif  // ZORVEN_CLASS_H_
