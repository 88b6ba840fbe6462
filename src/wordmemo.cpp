#include "wordmemo.h"

#include <cstring>

#include "objects.h"

namespace {

constexpr std::size_t kFirstSlots = 1024;
constexpr std::size_t kFirstRecordBytes = 16 * 1024;
constexpr std::size_t kRecordHead = sizeof(std::uint32_t);

// A fast hash of a short byte string, eight bytes at a time.
std::uint32_t hash_of(const char* word, std::size_t length) {
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ (length * 0xC2B2AE3D27D4EB4Full);
  for (; length >= 8; word += 8, length -= 8) {
    std::uint64_t v;
    std::memcpy(&v, word, 8);
    h = (h ^ v) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
  }
  std::uint64_t v = 0;
  std::memcpy(&v, word, length);
  h = (h ^ v) * 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 29;
  h *= 0xFF51AFD7ED558CCDull;
  return static_cast<std::uint32_t>(h >> 32);
}

}  // namespace

// A word of 1 to 15 bytes with its length in the last byte; all zero for any other.
inline WordMemo::Packed WordMemo::packed_word(const char* word, std::size_t length) {
  Packed packed{0, 0};
  if (length == 0 || length > 15) return packed;
  unsigned char bytes[16] = {};
  std::memcpy(bytes, word, length);
  bytes[15] = static_cast<unsigned char>(length);
  std::memcpy(&packed, bytes, sizeof packed);
  return packed;
}

inline std::size_t WordMemo::recent_slot(const Packed& packed) {
  std::uint64_t mixed = (packed.low ^ (packed.high * 0xC2B2AE3D27D4EB4Full)) * 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(mixed >> 40) & (kRecentSlots - 1);
}

WordMemo::~WordMemo() {
  release(recent_);
  release(slots_);
  release(records_);
}

void WordMemo::serve(Use use) {
  if (use == use_) return;
  clear();
  use_ = use;
}

void WordMemo::clear() {
  if (recent_) std::memset(recent_, 0, kRecentSlots * sizeof(Recent));
  if (slots_) std::memset(slots_, 0, (slot_mask_ + 1) * sizeof(Slot));
  words_ = 0;
  records_used_ = 0;
}

bool WordMemo::same_word(std::uint32_t record, const char* word, std::size_t length) const {
  const char* at = records_ + record - 1;
  std::uint32_t held;
  std::memcpy(&held, at, sizeof held);
  return held == length && std::memcmp(at + kRecordHead, word, length) == 0;
}

// Linear probing from the hash: the word's slot, or the free slot where it belongs.
std::size_t WordMemo::slot_of(const char* word, std::size_t length, std::uint32_t hash) const {
  std::size_t i = hash & slot_mask_;
  while (slots_[i].record &&
         !(slots_[i].hash == hash && same_word(slots_[i].record, word, length)))
    i = (i + 1) & slot_mask_;
  return i;
}

void WordMemo::note_recent(const char* word, std::size_t length, const Entry* value) const {
  Packed packed = packed_word(word, length);
  if (packed.high && recent_) recent_[recent_slot(packed)] = Recent{packed, value};
}

bool WordMemo::find(const char* word, std::size_t length, const Entry*& value) const {
  if (!slots_ || words_ == 0) return false;
  Packed packed = packed_word(word, length);
  if (packed.high && recent_) {
    const Recent& recent = recent_[recent_slot(packed)];
    if (recent.word == packed) {
      value = recent.value;
      return true;
    }
  }
  const Slot& slot = slots_[slot_of(word, length, hash_of(word, length))];
  if (!slot.record) return false;
  value = nullptr;
  if (use_ == Use::kFound)
    std::memcpy(&value, records_ + slot.record - 1 + kRecordHead + length, sizeof value);
  note_recent(word, length, value);
  return true;
}

bool WordMemo::remember(const char* word, std::size_t length, const Entry* value) {
  if (words_ >= kMaxWords || length > kMaxWordBytes) return false;
  if ((words_ + 1) * 2 > slot_count() && !grow_slots()) return false;
  std::size_t size = kRecordHead + length + (use_ == Use::kFound ? sizeof value : 0);
  if (!reserve_records(size)) return false;
  std::uint32_t hash = hash_of(word, length);
  std::size_t i = slot_of(word, length, hash);
  if (slots_[i].record) return true;  // held already
  char* at = records_ + records_used_;
  std::uint32_t held = static_cast<std::uint32_t>(length);
  std::memcpy(at, &held, sizeof held);
  std::memcpy(at + kRecordHead, word, length);
  if (use_ == Use::kFound) std::memcpy(at + kRecordHead + length, &value, sizeof value);
  slots_[i] = Slot{hash, static_cast<std::uint32_t>(records_used_ + 1)};
  records_used_ += size;
  ++words_;
  note_recent(word, length, value);
  return true;
}

// Doubles the slots (the first time: kFirstSlots) and puts every word in again.
bool WordMemo::grow_slots() {
  if (!recent_) {
    recent_ = static_cast<Recent*>(allocate(kRecentSlots * sizeof(Recent)));
    if (!recent_) return false;
    std::memset(recent_, 0, kRecentSlots * sizeof(Recent));
  }
  std::size_t old_count = slot_count();
  std::size_t count = old_count ? old_count * 2 : kFirstSlots;
  Slot* grown = static_cast<Slot*>(allocate(count * sizeof(Slot)));
  if (!grown) return false;
  std::memset(grown, 0, count * sizeof(Slot));
  for (std::size_t k = 0; k < old_count; ++k) {
    if (!slots_[k].record) continue;
    std::size_t i = slots_[k].hash & (count - 1);
    while (grown[i].record) i = (i + 1) & (count - 1);
    grown[i] = slots_[k];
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
