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

void* allocate(std::size_t size) {
  if (allocation_fails(size)) return nullptr;
  return std::malloc(size ? size : 1);
}

void* reallocate(void* block, std::size_t size) {
  if (allocation_fails(size)) return nullptr;
  return std::realloc(block, size ? size : 1);
}

void release(void* block) { std::free(block); }

Error theErrorObject;
Object& Object::ZERO = theErrorObject;

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define ZORVEN_POOL_OBJECTS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORVEN_POOL_OBJECTS 0
#endif
#endif
#ifndef ZORVEN_POOL_OBJECTS
#define ZORVEN_POOL_OBJECTS 1
#endif

// A list holds three objects of 24 bytes per entry: the entry and its two strings.
// The system's allocator gives each of them 32 bytes; these come from slabs of
// exactly that size, which also keeps an entry and its strings side by side in
// memory. Freed places are reused; slabs are kept until the end of the run. Under
// the address sanitizer every object is allocated alone, so that it can check them.
class SmallObjects {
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
    for (const Slab* slab = slabs_; slab; slab = slab->older)
      if (block >= slab->places() && block < slab->places() + kSlabPlaces * kSize) return true;
    return false;
  }

 private:
  static constexpr std::size_t kSlabPlaces = 16384;
  struct FreePlace {
    FreePlace* next;
  };
  struct Slab {
    Slab* older;
    char* places() { return reinterpret_cast<char*>(this + 1); }
    const char* places() const { return reinterpret_cast<const char*>(this + 1); }
  };

  // Slabs are taken from the system directly: the hooks of the tests count the
  // objects themselves, as if each had been allocated alone.
  bool new_slab() {
    Slab* slab = static_cast<Slab*>(std::malloc(sizeof(Slab) + kSlabPlaces * kSize));
    if (!slab) return false;
    slab->older = slabs_;
    slabs_ = slab;
    next_ = slab->places();
    end_ = next_ + kSlabPlaces * kSize;
    return true;
  }

  FreePlace* free_ = nullptr;
  char* next_ = nullptr;
  char* end_ = nullptr;
  Slab* slabs_ = nullptr;
};

SmallObjects small_objects;

bool pooled(std::size_t size) { return ZORVEN_POOL_OBJECTS && size == SmallObjects::kSize; }

}  // namespace

void* Object::operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (!pooled(size)) return allocate(size);
  if (allocation_fails(size)) return nullptr;
  return small_objects.take();
}

void Object::operator delete(void* block, std::size_t size) noexcept {
  if (block && pooled(size))
    small_objects.give(block);
  else
    release(block);
}

// Called only when a constructor throws, which none does; the size is not known here.
void Object::operator delete(void* block, const std::nothrow_t&) noexcept {
  if (ZORVEN_POOL_OBJECTS && small_objects.holds(block))
    small_objects.give(block);
  else
    release(block);
}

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
