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
