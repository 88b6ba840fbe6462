#include "wordmemo.h"

#include <cstring>

#include "objects.h"

namespace {

constexpr std::size_t kFirstSlots = 1024;
constexpr std::size_t kFirstRecordBytes = 16 * 1024;
constexpr std::uint64_t kTagShift = 56;
constexpr std::uint64_t kLongWord = std::uint64_t{0xFF} << kTagShift;

// The slots are kept at most four fifths full: a probe that runs on past its home
// slot mostly stays within the same cache line, and a smaller table fits the cache
// better.
inline bool room_in(std::size_t slots, std::size_t words) { return words * 5 <= slots * 4; }

inline std::uint64_t load64(const char* at) {
  std::uint64_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

inline std::uint64_t load32(const char* at) {
  std::uint32_t v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

inline bool is_long(std::uint64_t high) { return (high & kLongWord) == kLongWord; }

// A hash of a long byte string, eight bytes at a time.
std::uint64_t hash_of(const char* word, std::size_t length) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ (length * 0xC2B2AE3D27D4EB4Full);
  for (; length >= 8; word += 8, length -= 8) {
    h = (h ^ load64(word)) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  std::uint64_t v = 0;
  std::memcpy(&v, word, length);
  h = (h ^ v) * 0xC4CEB9FE1A85EC53ull;
  return h ^ (h >> 29);
}

}  // namespace

// The bytes of a short word are gathered with loads that stay inside the word: two
// overlapping ones, whose common bytes agree, so or-ing them is exact.
WordMemo::Key WordMemo::key_of(const char* word, std::size_t length) {
  if (length > kInlineBytes) return Key{hash_of(word, length), kLongWord};
  Key key{0, 0};
  if (length >= 8) {
    key.low = load64(word);
    if (length > 8) key.high = load64(word + length - 8) >> (8 * (16 - length));
  } else if (length >= 4) {
    key.low = load32(word) | (load32(word + length - 4) << (8 * (length - 4)));
  } else if (length > 0) {
    auto byte = [word](std::size_t i) {
      return std::uint64_t{static_cast<unsigned char>(word[i])} << (8 * i);
    };
    key.low = byte(0) | byte(length / 2) | byte(length - 1);
  }
  key.high |= std::uint64_t{length + 1} << kTagShift;
  return key;
}

// A long word's home comes from its hash alone, not from where its record lies.
std::size_t WordMemo::home_of(const Key& key) {
  std::uint64_t high = is_long(key.high) ? kLongWord : key.high;
  std::uint64_t h = key.low * 0x9E3779B97F4A7C15ull ^ high * 0xC2B2AE3D27D4EB4Full;
  h ^= h >> 31;
  h *= 0xFF51AFD7ED558CCDull;
  return static_cast<std::size_t>(h >> 32);
}

WordMemo::Key WordMemo::key_in(const char* slot) {
  Key key;
  std::memcpy(&key, slot, sizeof key);
  return key;
}

WordMemo::~WordMemo() {
  release(slots_);
  release(records_);
}

// The slots of another use have another width, so they are made anew.
void WordMemo::serve(Use use) {
  if (use == use_) return;
  release(slots_);
  slots_ = nullptr;
  slot_mask_ = 0;
  clear();
  use_ = use;
  stride_ = use == Use::kFound ? sizeof(Key) + sizeof(const Entry*) : sizeof(Key);
}

void WordMemo::clear() {
  if (slots_) std::memset(slots_, 0, slot_count() * stride());
  words_ = 0;
  records_used_ = 0;
}

bool WordMemo::same_long_word(const Key& held, const Key& key, const char* word,
                              std::size_t length) const {
  if (held.low != key.low || !is_long(held.high)) return false;
  const char* at = records_ + (held.high & ~kLongWord);
  std::uint32_t held_length;
  std::memcpy(&held_length, at, sizeof held_length);
  return held_length == length && std::memcmp(at + kRecordHead, word, length) == 0;
}

// Linear probing from the key's home.
std::size_t WordMemo::slot_of(const Key& key, const char* word, std::size_t length) const {
  std::size_t i = home_of(key) & slot_mask_;
  if (is_long(key.high)) {
    for (;; i = (i + 1) & slot_mask_) {
      Key held = key_in(slot_at(i));
      if (held.high == 0 || same_long_word(held, key, word, length)) return i;
    }
  }
  for (;; i = (i + 1) & slot_mask_) {
    Key held = key_in(slot_at(i));
    if (held.high == 0 || (held.low == key.low && held.high == key.high)) return i;
  }
}

bool WordMemo::find(const char* word, std::size_t length, const Entry*& value) const {
  if (words_ == 0) return false;
  const char* slot = slot_at(slot_of(key_of(word, length), word, length));
  if (key_in(slot).high == 0) return false;
  value = nullptr;
  if (use_ == Use::kFound) std::memcpy(&value, slot + sizeof(Key), sizeof value);
  return true;
}

bool WordMemo::remember(const char* word, std::size_t length, const Entry* value) {
  if (words_ >= kMaxWords || length > kMaxWordBytes) return false;
  if (!room_in(slot_count(), words_ + 1) &&
      !grow_slots(slot_count() ? slot_count() * 2 : kFirstSlots))
    return false;
  Key key = key_of(word, length);
  char* slot = slot_at(slot_of(key, word, length));
  if (key_in(slot).high) return true;  // held already
  if (length > kInlineBytes) {
    if (!reserve_records(kRecordHead + length)) return false;
    char* at = records_ + records_used_;
    std::uint32_t held_length = static_cast<std::uint32_t>(length);
    std::memcpy(at, &held_length, sizeof held_length);
    std::memcpy(at + kRecordHead, word, length);
    key.high |= records_used_;
    records_used_ += kRecordHead + length;
  }
  std::memcpy(slot, &key, sizeof key);
  if (use_ == Use::kFound) std::memcpy(slot + sizeof(Key), &value, sizeof value);
  ++words_;
  return true;
}

bool WordMemo::reserve(std::size_t words, std::size_t record_bytes) {
  if (words > kMaxWords) return false;
  std::size_t count = kFirstSlots;
  while (!room_in(count, words)) count *= 2;
  if (count > slot_count() && !grow_slots(count)) return false;
  return reserve_records(record_bytes);
}

// Makes `count` slots (a power of two, more than there are) and puts every word in
// again.
bool WordMemo::grow_slots(std::size_t count) {
  std::size_t old_count = slot_count();
  std::size_t width = stride();
  char* grown = static_cast<char*>(allocate(count * width));
  if (!grown) return false;
  std::memset(grown, 0, count * width);
  for (std::size_t k = 0; k < old_count; ++k) {
    const char* slot = slot_at(k);
    Key held = key_in(slot);
    if (held.high == 0) continue;
    std::size_t i = home_of(held) & (count - 1);
    while (key_in(grown + i * width).high) i = (i + 1) & (count - 1);
    std::memcpy(grown + i * width, slot, width);
  }
  release(slots_);
  slots_ = grown;
  slot_mask_ = count - 1;
  return true;
}

bool WordMemo::reserve_records(std::size_t more) {
  std::size_t wanted = records_used_ + more;
  if (wanted <= records_capacity_) return true;
  if (wanted > kMaxRecordBytes) return false;
  std::size_t capacity = records_capacity_ ? records_capacity_ : kFirstRecordBytes;
  while (capacity < wanted) capacity *= 2;
  if (capacity > kMaxRecordBytes) capacity = kMaxRecordBytes;
  char* grown = static_cast<char*>(::reallocate(records_, capacity));
  if (!grown) return false;
  records_ = grown;
  records_capacity_ = capacity;
  return true;
}
