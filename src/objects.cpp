#include "objects.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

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

#if defined(__SANITIZE_ADDRESS__)
#define ZORVEN_POOL_SMALL_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORVEN_POOL_SMALL_BLOCKS 0
#endif
#endif
#ifndef ZORVEN_POOL_SMALL_BLOCKS
#define ZORVEN_POOL_SMALL_BLOCKS 1
#endif

// Blocks of up to 24 bytes: a list holds four per entry (the entry, its two strings
// and the key's text). The system's allocator gives each 32 bytes and puts them
// wherever; these come in order from slabs of exactly that size, which keeps an entry
// and its strings side by side in memory, where one fetch brings them all. Freed
// places are reused; slabs are kept until the end of the run. A block is told for
// one of the slabs by its address: slabs are aligned to their size, and a small
// table holds their numbers. Under the address sanitizer every block is allocated
// alone, so that it can check them.
class SmallBlocks {
 public:
  static constexpr std::size_t kSize = 24;

  void* take() {
    if (free_) {
      FreePlace* place = free_;
      free_ = place->next;
      return place;
    }
    if (next_ == end_ && !new_slab()) return nullptr;
    void* place = next_;
    next_ += kSize;
    return place;
  }
  void give(void* block) {
    FreePlace* place = static_cast<FreePlace*>(block);
    place->next = free_;
    free_ = place;
  }
  bool holds(const void* block) const {
    if (!count_) return false;
    std::uintptr_t number = reinterpret_cast<std::uintptr_t>(block) >> kSlabShift;
    for (std::size_t i = home_of(number);; i = (i + 1) & mask_) {
      if (numbers_[i] == number) return true;
      if (numbers_[i] == 0) return false;
    }
  }

 private:
  static constexpr unsigned kSlabShift = 20;
  static constexpr std::size_t kSlabBytes = std::size_t{1} << kSlabShift;
  struct FreePlace {
    FreePlace* next;
  };

  std::size_t home_of(std::uintptr_t number) const {
    return static_cast<std::size_t>(number * 0x9E3779B97F4A7C15ull >> 40) & mask_;
  }

  // Slabs are taken from the system directly: the hooks of the tests count the
  // blocks themselves, as if each had been allocated alone.
  bool new_slab() {
    if ((count_ + 1) * 2 > mask_ + 1 && !grow_table()) return false;
    char* slab = static_cast<char*>(std::aligned_alloc(kSlabBytes, kSlabBytes));
    if (!slab) return false;
    std::uintptr_t number = reinterpret_cast<std::uintptr_t>(slab) >> kSlabShift;
    std::size_t i = home_of(number);
    while (numbers_[i]) i = (i + 1) & mask_;
    numbers_[i] = number;
    ++count_;
    next_ = slab;
    end_ = slab + kSlabBytes / kSize * kSize;
    return true;
  }

  bool grow_table() {
    std::size_t size = mask_ ? 2 * (mask_ + 1) : 64;
    auto* grown = static_cast<std::uintptr_t*>(std::calloc(size, sizeof(std::uintptr_t)));
    if (!grown) return false;
    std::uintptr_t* old = numbers_;
    std::size_t old_size = mask_ ? mask_ + 1 : 0;
    numbers_ = grown;
    mask_ = size - 1;
    for (std::size_t k = 0; k < old_size; ++k) {
      if (!old[k]) continue;
      std::size_t i = home_of(old[k]);
      while (numbers_[i]) i = (i + 1) & mask_;
      numbers_[i] = old[k];
    }
    std::free(old);
    return true;
  }

  FreePlace* free_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
  std::uintptr_t* numbers_ = nullptr;  // the slabs' addresses >> kSlabShift; 0: free
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
};

SmallBlocks small_blocks;

bool pooled(std::size_t size) { return ZORVEN_POOL_SMALL_BLOCKS && size <= SmallBlocks::kSize; }

}  // namespace

void* allocate(std::size_t size) {
  if (allocation_fails(size)) return nullptr;
  if (pooled(size)) return small_blocks.take();
  return std::malloc(size ? size : 1);
}

// A small block keeps its place while it fits, else moves to the system's allocator.
void* reallocate(void* block, std::size_t size) {
  if (allocation_fails(size)) return nullptr;
  if (ZORVEN_POOL_SMALL_BLOCKS && block && small_blocks.holds(block)) {
    if (size <= SmallBlocks::kSize) return block;
    void* moved = std::malloc(size);
    if (!moved) return nullptr;
    std::memcpy(moved, block, SmallBlocks::kSize);
    small_blocks.give(block);
    return moved;
  }
  return std::realloc(block, size ? size : 1);
}

void release(void* block) {
  if (ZORVEN_POOL_SMALL_BLOCKS && block && small_blocks.holds(block))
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
