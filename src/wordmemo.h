// The word memo: what a word's exact bytes gave the last time they were met.
//
// A book repeats its few thousand distinct words millions of times; the memo lets
// each distinct byte string be settled once. It maps exact bytes to a value (the
// listed entry, or none), with no regard to the collation: under Czech rules two
// different byte strings can be equal words (CH and Ch are one letter), so a word
// the memo does not hold must always be settled by the active comparison.
//
// One look-up is one probe of an open-addressing table in the common case: a word of
// up to 15 bytes is held in its slot itself, packed with its length into 16 bytes,
// and the value sits beside it. Longer words keep their bytes in a block of records
// and their 64-bit hash in the slot.
//
// Memory is bounded: the slots (16 bytes each, 24 with values) and the block of
// records grow by doubling up to a fixed cap. A memo that cannot get memory, or is at
// its cap, takes nothing more; it never gives a wrong answer, it only answers less
// often.
#ifndef ZORVEN_WORDMEMO_H_
#define ZORVEN_WORDMEMO_H_

#include <cstddef>
#include <cstdint>

class Entry;

class WordMemo {
 public:
  /// What the memo's values mean; a memo switched to another use starts empty.
  enum class Use { kNone, kSeen, kFound };

  WordMemo() = default;
  ~WordMemo();
  WordMemo(const WordMemo&) = delete;
  WordMemo& operator=(const WordMemo&) = delete;

  /// Empties the memo unless it already serves `use`; within one use its memory is
  /// kept.
  void serve(Use use);
  Use use() const { return use_; }

  /// True with the remembered value in `value` when these exact bytes are held.
  bool find(const char* word, std::size_t length, const Entry*& value) const;
  /// Remembers `value` (null under kSeen) for bytes that are not held yet. False
  /// when the memo is at its cap or cannot get memory; nothing is remembered then.
  bool remember(const char* word, std::size_t length, const Entry* value);
  /// Forgets every word; the memory stays for the next ones.
  void clear();
  /// Makes room at once for `words` words in all and `record_bytes` more bytes of
  /// records (see record_bytes()), so that remembering them grows nothing: the
  /// memory is taken in one step, not by doubling. False when that would pass the
  /// cap or there is no memory.
  bool reserve(std::size_t words, std::size_t record_bytes);
  /// The bytes of records that a word of `length` bytes takes: none when it fits in
  /// its slot.
  static std::size_t record_bytes(std::size_t length) {
    return length > kInlineBytes ? kRecordHead + length : 0;
  }

  std::size_t size() const { return words_; }

  // The cap: at most this many words and this many bytes of records.
  static constexpr std::size_t kMaxWords = std::size_t{1} << 17;
  static constexpr std::size_t kMaxRecordBytes = std::size_t{4} << 20;
  /// Longer words are never remembered.
  static constexpr std::size_t kMaxWordBytes = 4096;

 private:
  // A slot's key: a word of at most 15 bytes with its length + 1 in the last byte,
  // or for a longer word its hash and, behind the tag kLongWord, its record's offset.
  // All zero: a free slot.
  struct Key {
    std::uint64_t low;
    std::uint64_t high;
  };
  static constexpr std::size_t kInlineBytes = 15;
  static constexpr std::size_t kRecordHead = sizeof(std::uint32_t);  // a record's length

  static Key key_of(const char* word, std::size_t length);
  static std::size_t home_of(const Key& key);
  std::size_t slot_count() const { return slots_ ? slot_mask_ + 1 : 0; }
  std::size_t stride() const { return stride_; }
  char* slot_at(std::size_t i) const { return slots_ + i * stride(); }
  static Key key_in(const char* slot);
  // The slot that holds the word, or the free slot where it belongs.
  std::size_t slot_of(const Key& key, const char* word, std::size_t length) const;
  bool same_long_word(const Key& held, const Key& key, const char* word,
                      std::size_t length) const;
  bool grow_slots(std::size_t count);
  bool reserve_records(std::size_t more);

  Use use_ = Use::kNone;
  std::size_t stride_ = sizeof(Key);  // bytes of a slot: the key, and under kFound the value
  char* slots_ = nullptr;      // slot_mask_ + 1 slots of stride() bytes
  std::size_t slot_mask_ = 0;  // slot count - 1; slots_ is null while 0
  std::size_t words_ = 0;
  char* records_ = nullptr;  // the bytes of the long words, each after its length
  std::size_t records_used_ = 0;
  std::size_t records_capacity_ = 0;
};

#endif  // ZORVEN_WORDMEMO_H_
