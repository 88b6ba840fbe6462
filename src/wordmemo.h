// The word memo: what a word's exact bytes gave the last time they were met.
//
// A book repeats its few thousand distinct words millions of times; the memo lets
// each distinct byte string be settled once. It maps exact bytes to a value (the
// listed entry, or none), with no regard to the collation: under Czech rules two
// different byte strings can be equal words (CH and Ch are one letter), so a word
// the memo does not hold must always be settled by the active comparison.
//
// Memory is bounded: slots of 8 bytes and one block of records, both grown by
// doubling up to a fixed cap, and in front of them a small table of the short words
// met last, which the commonest words of a text keep in the processor's cache. A memo that cannot get memory, or is at its cap,
// takes nothing more; it never gives a wrong answer, it only answers less often.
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

  /// Empties the memo unless it already serves `use`; its memory is kept.
  void serve(Use use);
  Use use() const { return use_; }

  /// True with the remembered value in `value` when these exact bytes are held.
  bool find(const char* word, std::size_t length, const Entry*& value) const;
  /// Remembers `value` (null under kSeen) for bytes that are not held yet. False
  /// when the memo is at its cap or cannot get memory; nothing is remembered then.
  bool remember(const char* word, std::size_t length, const Entry* value);
  /// Forgets every word; the memory stays for the next ones.
  void clear();

  std::size_t size() const { return words_; }

  // The cap: at most this many words and this many bytes of records.
  static constexpr std::size_t kMaxWords = std::size_t{1} << 17;
  static constexpr std::size_t kMaxRecordBytes = std::size_t{4} << 20;
  /// Longer words are never remembered.
  static constexpr std::size_t kMaxWordBytes = 4096;

 private:
  // A slot holds a word's hash and the offset of its record + 1 (0: free). A record
  // is the length (32 bits) and the bytes, then for kFound the value; the values of
  // kSeen are all null.
  struct Slot {
    std::uint32_t hash;
    std::uint32_t record;
  };
  // A word of at most 15 bytes, packed with its length into 16 bytes (never all
  // zero), and its value.
  struct Packed {
    std::uint64_t low;
    std::uint64_t high;
    bool operator==(const Packed& other) const { return low == other.low && high == other.high; }
  };
  struct Recent {
    Packed word;
    const Entry* value;
  };
  static constexpr std::size_t kRecentSlots = 4096;

  std::size_t slot_count() const { return slots_ ? slot_mask_ + 1 : 0; }
  static Packed packed_word(const char* word, std::size_t length);
  static std::size_t recent_slot(const Packed& packed);
  void note_recent(const char* word, std::size_t length, const Entry* value) const;
  bool grow_slots();
  bool reserve_records(std::size_t more);
  std::size_t slot_of(const char* word, std::size_t length, std::uint32_t hash) const;
  bool same_word(std::uint32_t record, const char* word, std::size_t length) const;

  Use use_ = Use::kNone;
  Recent* recent_ = nullptr;  // kRecentSlots of them, made with the first slots
  Slot* slots_ = nullptr;
  std::size_t slot_mask_ = 0;  // slot count - 1; slots_ is null while 0
  std::size_t words_ = 0;
  char* records_ = nullptr;
  std::size_t records_used_ = 0;
  std::size_t records_capacity_ = 0;
};

#endif  // ZORVEN_WORDMEMO_H_
