// The per-word steps of building and marking, for any scanner's word loop.
//
// WordCollector serves `b` and `a`: each scanned word is handed to collect(), and
// finish() puts the new ones into the list once the text is read. A word whose exact
// bytes were met before is passed over at once; any other is set aside as bytes.
// finish() sorts those and merges them in, making an entry only for each word the
// list lacks, so that the list ends as if each word had been looked up and, when
// missing, added in turn: the first of equal words is kept, and a listed word wins
// over a new one. A word that the list's filter refuses (under -k, one the list has
// held before) is not added.
//
// WordFinder serves `m`: find() gives the listed entry equal to a word, or none. Most
// words of a book are not listed, and a sketch of the listed keys (keysketch.h)
// turns most of them away at once, before they are even copied. The memo holds
// every listed key in the form in which equal words are the same bytes, so that
// finding a word is one probe of the memo; when the list is too large for that, each
// distinct byte string is looked up in the list once and its answer remembered.
//
// Both take the word as `length` bytes followed by a NUL (as a scanner's string
// holds it), but for the sketch's test, which needs no NUL; they keep nothing of it
// but copies.
//
// Under -u a reader may ask them of a word by its UTF-8 bytes, before it is checked
// and converted to the internal form (Lexer::next_word(wanted, raw)): the collector
// remembers the UTF-8 bytes of the words it was handed, in a memo of its own apart
// from the list's memo of internal forms, so that a word met again is known without
// being converted; the finder holds a second sketch, of the listed keys' UTF-8
// forms, that turns most unlisted words away as they stand, and a memo of what it
// found for the UTF-8 bytes of the words it was asked of.
#ifndef ZORVEN_WORDSTEPS_H_
#define ZORVEN_WORDSTEPS_H_

#include <cstddef>
#include <cstdint>

#include "bsortarr.h"
#include "class.h"
#include "keysketch.h"

class WordCollector {
 public:
  explicit WordCollector(ListOfWords& list) : list_(list) {
    list.memo.serve(WordMemo::Use::kSeen);
    raw_seen_.serve(WordMemo::Use::kSeen);
  }

  /// Takes one word for the list. Ends the run with "Not enough memory." when a new
  /// entry cannot be made, or "Error:  Out of Memory" when the list cannot grow.
  void collect(const char* word, std::size_t length);
  /// Puts the words collected into the list; call it once the text is read.
  void finish() { add_set_aside(); }

  /// Under -u: true when the UTF-8 bytes (not NUL-terminated) are those of a word
  /// collected before (noted with note_raw()), which it takes again without effect.
  bool collected_raw(const char* bytes, std::size_t length) const {
    const Entry* unused;
    return raw_seen_.find(bytes, length, unused);
  }
  /// Under -u: notes the UTF-8 bytes of the word collected next. When the memo is
  /// at its cap, the bytes are not noted; the word is then converted each time.
  void note_raw(const char* bytes, std::size_t length) { raw_seen_.remember(bytes, length, nullptr); }

 private:
  // The words set aside, in the order met: their bytes, each with its NUL, in blocks
  // that never move, and the array of where each one starts.
  class WordStore {
   public:
    WordStore() = default;
    ~WordStore();
    WordStore(const WordStore&) = delete;
    WordStore& operator=(const WordStore&) = delete;

    /// False when there is no memory for it; nothing is kept then.
    bool add(const char* word, std::size_t length);
    const char* const* words() const { return words_; }
    std::size_t count() const { return count_; }
    /// Forgets the words; the first block of bytes is kept for the next ones.
    void clear();

   private:
    static constexpr std::size_t kBlockBytes = 64 * 1024;
    char* block_ = nullptr;  // the newest; its first bytes point to the one before
    std::size_t block_used_ = 0;
    const char** words_ = nullptr;
    std::size_t count_ = 0;
    std::size_t room_ = 0;
  };

  // Looks the word in `scratch_` up and adds it at once when the list lacks it.
  void add_if_missing();
  void add_set_aside();

  ListOfWords& list_;
  Entry scratch_;
  WordStore set_aside_;
  WordMemo raw_seen_;  // under -u: the UTF-8 bytes of the words collected
};

class WordFinder {
 public:
  explicit WordFinder(ListOfWords& list);

  /// The listed entry whose key equals the word, or null when it is not listed.
  const Entry* find(const char* word, std::size_t length) {
    return may_be_listed(word, length) ? find_sketched(word, length) : nullptr;
  }
  /// find() for a word of which may_be_listed() is true.
  const Entry* find_sketched(const char* word, std::size_t length);
  /// False for most words that are not listed (for every word when none is), true
  /// for every one that is; the bytes need no NUL behind them.
  bool may_be_listed(const char* bytes, std::size_t length) const {
    return listed_keys_.may_hold(bytes, length);
  }
  /// The sketch that may_be_listed() tests.
  const KeySketch& sketch() const { return listed_keys_; }
  /// Under -u: may_be_listed() for a word given by its UTF-8 bytes as the text holds
  /// them (letters only); the bytes need no NUL behind them.
  bool may_be_listed_raw(const char* bytes, std::size_t length) const {
    return listed_raw_keys_.may_hold(bytes, length);
  }
  /// Under -u: true, with what find() gave in `found`, for the UTF-8 bytes of a word
  /// noted with note_raw().
  bool found_raw(const char* bytes, std::size_t length, const Entry*& found) const {
    return raw_found_.find(bytes, length, found);
  }
  /// Under -u: notes that find() gave `found` for the word of these UTF-8 bytes. When
  /// the memo is at its cap, nothing is noted; the word is then converted each time.
  void note_raw(const char* bytes, std::size_t length, const Entry* found) {
    raw_found_.remember(bytes, length, found);
  }

 private:
  // Puts every listed key into the memo; false, with the memo emptied, when it
  // cannot take them all.
  bool hold_every_key();

  ListOfWords& list_;
  Entry scratch_;
  char form_[WordMemo::kMaxWordBytes];  // a word or key in its equality form
  KeySketch listed_keys_;
  KeySketch listed_raw_keys_;  // under -u: the keys in UTF-8
  WordMemo raw_found_;         // under -u: what find() gave for words by their UTF-8 bytes
};

#endif  // ZORVEN_WORDSTEPS_H_
