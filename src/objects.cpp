#include "objects.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define ZORVEN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORVEN_ASAN 1
#endif
#endif
#ifdef ZORVEN_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

#ifdef ZORVEN_TEST_HOOKS
long allocations_until_failure = 0;  // 0: the hook is off
std::size_t largest_allocation = 0;  // 0: the hook is off

bool allocation_fails(std::size_t size) {
  if (largest_allocation && size > largest_allocation) return true;
  if (allocations_until_failure == 0) return false;
  if (allocations_until_failure > 1) {
    --allocations_until_failure;
    return false;
  }
  return true;
}
#else
bool allocation_fails(std::size_t) { return false; }
#endif

}  // namespace

#ifdef ZORVEN_TEST_HOOKS
void fail_allocation_at(long n) { allocations_until_failure = n; }
void fail_allocations_over(std::size_t bytes) { largest_allocation = bytes; }
#endif

namespace {

// Under AddressSanitizer the pool marks the bytes it does not hand out as poisoned:
// free places, the rest of a block beyond the size asked for, the gap behind each
// block and the unused end of a slab. A use after release or past the end is then
// reported as it is for the system's blocks.
#ifdef ZORVEN_ASAN
constexpr std::size_t kRedZone = 8;  // a gap behind every block, never handed out
void hide(const void* place, std::size_t size) { ASAN_POISON_MEMORY_REGION(place, size); }
void open_up(const void* place, std::size_t size) { ASAN_UNPOISON_MEMORY_REGION(place, size); }
#else
constexpr std::size_t kRedZone = 0;
void hide(const void*, std::size_t) {}
void open_up(const void*, std::size_t) {}
#endif

// Blocks of up to 24 bytes: a list holds four per entry (the entry, its two strings
// and the key's text). The system's allocator gives each 32 bytes and puts them
// wherever; these come in order from slabs of exactly that size, which keeps an entry
// and its strings side by side in memory, where one fetch brings them all. Freed
// places are reused; slabs are kept until the end of the run. A block is told for
// one of the slabs by its address: slabs are aligned to their size, and a small
// table holds their addresses.
class SmallBlocks {
 public:
  static constexpr std::size_t kSize = 24;

  /// A block whose first `size` bytes (at most kSize) may be used, or null.
  void* take(std::size_t size) {
    void* place;
    if (free_) {
      open_up(free_, sizeof(FreePlace));
      place = free_;
      free_ = free_->next;
    } else {
      if (next_ == end_ && !new_slab()) return nullptr;
      place = next_;
      next_ += kStride;
    }
    resize(place, size);
    return place;
  }
  /// Lets the first `size` bytes of a taken block be used, and no more.
  static void resize(void* block, std::size_t size) {
    open_up(block, size);
    hide(static_cast<char*>(block) + size, kStride - size);
  }
  void give(void* block) {
    open_up(block, sizeof(FreePlace));
    FreePlace* place = static_cast<FreePlace*>(block);
    place->next = free_;
    free_ = place;
    hide(block, kStride);
  }
  bool holds(const void* block) const {
    if (!count_) return false;
    std::uintptr_t slab = reinterpret_cast<std::uintptr_t>(block) & ~(kSlabBytes - 1);
    for (std::size_t i = home_of(slab);; i = (i + 1) & mask_) {
      if (slabs_[i] == slab) return true;
      if (slabs_[i] == 0) return false;
    }
  }

 private:
  static constexpr unsigned kSlabShift = 20;
  static constexpr std::size_t kSlabBytes = std::size_t{1} << kSlabShift;
  static constexpr std::size_t kStride = kSize + kRedZone;
  struct FreePlace {
    FreePlace* next;
  };

  std::size_t home_of(std::uintptr_t slab) const {
    return static_cast<std::size_t>((slab >> kSlabShift) * 0x9E3779B97F4A7C15ull >> 40) & mask_;
  }

  // Slabs are taken from the system directly: the hooks of the tests count the
  // blocks themselves, as if each had been allocated alone.
  bool new_slab() {
    if ((count_ + 1) * 2 > mask_ + 1 && !grow_table()) return false;
    char* slab = static_cast<char*>(std::aligned_alloc(kSlabBytes, kSlabBytes));
    if (!slab) return false;
    std::uintptr_t address = reinterpret_cast<std::uintptr_t>(slab);
    std::size_t i = home_of(address);
    while (slabs_[i]) i = (i + 1) & mask_;
    slabs_[i] = address;
    ++count_;
    next_ = slab;
    end_ = slab + kSlabBytes / kStride * kStride;
    hide(slab, kSlabBytes);
    return true;
  }

  bool grow_table() {
    std::size_t size = mask_ ? 2 * (mask_ + 1) : 64;
    auto* grown = static_cast<std::uintptr_t*>(std::calloc(size, sizeof(std::uintptr_t)));
    if (!grown) return false;
    std::uintptr_t* old = slabs_;
    std::size_t old_size = mask_ ? mask_ + 1 : 0;
    slabs_ = grown;
    mask_ = size - 1;
    for (std::size_t k = 0; k < old_size; ++k) {
      if (!old[k]) continue;
      std::size_t i = home_of(old[k]);
      while (slabs_[i]) i = (i + 1) & mask_;
      slabs_[i] = old[k];
    }
    std::free(old);
    return true;
  }

  FreePlace* free_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
  // The slabs' addresses; 0: free. Whole addresses, so that a leak checker sees the
  // slabs as reachable.
  std::uintptr_t* slabs_ = nullptr;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
};

SmallBlocks small_blocks;

bool pooled(std::size_t size) { return size <= SmallBlocks::kSize; }

}  // namespace

void* allocate(std::size_t size) {
  if (allocation_fails(size)) return nullptr;
  if (pooled(size)) return small_blocks.take(size);
  return std::malloc(size ? size : 1);
}

// A small block keeps its place while it fits, else moves to the system's allocator.
void* reallocate(void* block, std::size_t size) {
  if (allocation_fails(size)) return nullptr;
  if (block && small_blocks.holds(block)) {
    if (size <= SmallBlocks::kSize) {
      SmallBlocks::resize(block, size);
      return block;
    }
    void* moved = std::malloc(size);
    if (!moved) return nullptr;
    SmallBlocks::resize(block, SmallBlocks::kSize);  // its old size is not kept
    std::memcpy(moved, block, SmallBlocks::kSize);
    small_blocks.give(block);
    return moved;
  }
  return std::realloc(block, size ? size : 1);
}

void release(void* block) {
  if (block && small_blocks.holds(block))
    small_blocks.give(block);
  else
    std::free(block);
}

Error theErrorObject;
Object& Object::ZERO = theErrorObject;

void* Object::operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void Object::operator delete(void* block) noexcept { release(block); }
void Object::operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }

Object& Object::firstThat(CondFunc test, void* args) const {
  return test(*this, args) ? const_cast<Object&>(*this) : ZERO;
}

Object& Object::lastThat(CondFunc test, void* args) const { return firstThat(test, args); }

unsigned String::hashValue() const {
  unsigned hash = 0;
  for (const char* p = str(); *p; ++p) hash = hash * 31 + static_cast<unsigned char>(*p);
  return hash;
}

int String::isEqual(const Object& other) const {
  const String& that = static_cast<const String&>(other);
  return length == that.length && std::strcmp(str(), that.str()) == 0;
}

int String::isLessThan(const Object& other) const {
  return std::strcmp(str(), static_cast<const String&>(other).str()) < 0;
}

void String::printOn(OutFile& out) const { out.write(str()); }

void Container::printHeader(OutFile& out) const {
  out.write(nameOf());
  out.write(" {\n");
}
void Container::printSeparator(OutFile& out) const { out.write(",\n"); }
void Container::printTrailer(OutFile& out) const { out.write("}\n"); }

AbstractArray::AbstractArray(Index upper, Index lower, std::size_t step)
    : lowerbound(lower), upperbound(upper), delta(step) {
  std::size_t count = capacity();
  slots = static_cast<Object**>(allocate(count * sizeof(Object*)));
  if (!slots) fail_memory();
  for (std::size_t i = 0; i < count; ++i) slots[i] = &ZERO;
}

AbstractArray::~AbstractArray() {
  for (std::size_t i = 0, count = capacity(); i < count; ++i)
    if (!isError(*slots[i])) delete slots[i];
  release(slots);
}

void AbstractArray::reallocate(std::size_t wanted) {
  if (delta == 0) fail_list_growth();  // a fixed-size array cannot grow
  std::size_t old_capacity = capacity();
  std::size_t new_capacity = wanted + (delta - wanted % delta);
  if (new_capacity > SIZE_MAX / sizeof(Object*)) fail_list_growth();
  Object** grown =
      static_cast<Object**>(::reallocate(slots, new_capacity * sizeof(Object*)));
  if (!grown) fail_list_growth();
  for (std::size_t i = old_capacity; i < new_capacity; ++i) grown[i] = &ZERO;
  slots = grown;
  upperbound = lowerbound + static_cast<Index>(new_capacity) - 1;
}

void AbstractArray::printContentsOn(OutFile& out) const {
  printHeader(out);
  for (Index i = lowerbound; i <= upperbound; ++i) {
    Object& element = objectAt(i);
    if (isError(element)) continue;
    element.printOn(out);
    if (i < upperbound) printSeparator(out);
  }
  printTrailer(out);
}
