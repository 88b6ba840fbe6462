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
// words of a book are not listed, and a sketch of the listed keys (two bits for
// each, from its length and first and last two bytes) that stays in the processor's
// cache turns most of them away at once, before they are even copied. The memo holds
// every listed key in the form in which equal words are the same bytes, so that
// finding a word is one probe of the memo; when the list is too large for that, each
// distinct byte string is looked up in the list once and its answer remembered.
//
// Both take the word as `length` bytes followed by a NUL (as a scanner's string
// holds it), but for the sketch's test, which needs no NUL; they keep nothing of it
// but copies.
#ifndef ZORVEN_WORDSTEPS_H_
#define ZORVEN_WORDSTEPS_H_

#include <cstddef>
#include <cstdint>

#include "bsortarr.h"
#include "class.h"

class WordCollector {
 public:
  explicit WordCollector(ListOfWords& list) : list_(list) { list.memo.serve(WordMemo::Use::kSeen); }

  /// Takes one word for the list. Ends the run with "Not enough memory." when a new
  /// entry cannot be made, or "Error:  Out of Memory" when the list cannot grow.
  void collect(const char* word, std::size_t length);
  /// Puts the words collected into the list; call it once the text is read.
  void finish() { add_set_aside(); }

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

  bool refused();
  // Looks the word in `scratch_` up and adds it at once when the list lacks it.
  void add_if_missing();
  void add_set_aside();

  ListOfWords& list_;
  Entry scratch_;
  WordStore set_aside_;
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
  /// for every one that is: a test of the first and last two bytes and the length,
  /// which need no NUL behind them.
  bool may_be_listed(const char* bytes, std::size_t length) const {
    std::uint64_t mixed = sketch_hash(bytes, length);
    return has_bit(mixed >> (64 - kSketchBits)) && has_bit(mixed >> 32 & kSketchMask);
  }

 private:
  // Puts every listed key into the memo; false, with the memo emptied, when it
  // cannot take them all.
  bool hold_every_key();

  // The sketch: two bits for each listed key, at two places of a hash of the key's
  // length and first two and last two bytes. A word whose two bits are not both set
  // is not listed.
  static constexpr unsigned kSketchBits = 16;
  static constexpr std::uint64_t kSketchMask = (std::uint64_t{1} << kSketchBits) - 1;
  // Equal words have equal equality forms, so the same length and the same first two
  // and last two bytes of the form, which differs from the word only in an 'h' written
  // 'H': the bytes are taken with the bit of that difference set, 'H' as 'h'.
  static std::uint64_t sketch_hash(const char* word, std::size_t length) {
    if (length == 0) return 0;
    auto byte = [word](std::size_t i) {
      return std::uint32_t{static_cast<unsigned char>(word[i])};
    };
    std::size_t second = length > 1 ? 1 : 0;  // a one-byte word: its byte four times
    std::uint32_t ends =
        byte(0) | byte(second) << 8 | byte(length - 1 - second) << 16 | byte(length - 1) << 24;
    std::uint64_t mixed = (ends | 0x20202020u) | std::uint64_t{length} << 32;
    return mixed * 0x9E3779B97F4A7C15u;
  }
  bool has_bit(std::uint64_t bit) const { return may_be_listed_[bit / 64] >> (bit % 64) & 1; }
  void set_bit(std::uint64_t bit) { may_be_listed_[bit / 64] |= std::uint64_t{1} << (bit % 64); }

  ListOfWords& list_;
  Entry scratch_;
  char form_[WordMemo::kMaxWordBytes];  // a word or key in its equality form
  std::uint64_t may_be_listed_[(std::size_t{1} << kSketchBits) / 64] = {};
};

#endif  // ZORVEN_WORDSTEPS_H_
