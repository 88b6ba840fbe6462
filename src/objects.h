// The object tree that the word list is built on.
//
// `Object` is the root: every class of the tree answers its class number, its name,
// a hash, equality with another object, and can print itself. `Sortable` adds an
// order, `String` holds a heap text. `Error` has one object, `theErrorObject`
// (reached as `Object::ZERO`), which stands for "no object": a look-up that finds
// nothing returns it, free slots of an array hold it, and creating an object yields
// it when memory is exhausted.
//
// The arrays under the word list are here too: `Container`, `Collection`,
// `AbstractArray` (a growable array of slots owning its elements) and `SortedArray`.
//
// The word lists (the LW file's and the seen file's), their entries and texts, the
// memo of the words met and the room of the sort take their memory from
// allocate()/reallocate(), which give null when it is exhausted; the tests can make
// any of these allocations fail. The rest (the TeX-aware scanner, its rules and the
// definitions it reads, the guard, the replaced files, the phrases, the dictionary,
// file names) keeps its data in standard containers, whose memory comes from
// operator new, which throws std::bad_alloc when it is exhausted.
#ifndef ZORVEN_OBJECTS_H_
#define ZORVEN_OBJECTS_H_

#include <cstddef>
#include <new>
#include <utility>

#include "messages.h"
#include "textstream.h"

/// A block of `size` bytes, or null when memory is exhausted.
void* allocate(std::size_t size);
/// `block` resized to `size` bytes (contents kept), or null when memory is exhausted;
/// the old block then stays valid.
void* reallocate(void* block, std::size_t size);
void release(void* block);

#ifdef ZORVEN_TEST_HOOKS
/// Makes the n-th allocation from now (1 = the next one) and every later one fail;
/// 0 turns the hook off.
void fail_allocation_at(long n);
/// Makes every allocation of more than `bytes` bytes fail; 0 turns the hook off.
void fail_allocations_over(std::size_t bytes);
#endif

using ClassNumber = int;
constexpr ClassNumber kEntryClass = 0;
constexpr ClassNumber kErrorClass = 1;
constexpr ClassNumber kStringClass = 3;
constexpr ClassNumber kSortedArrayClass = 17;

class Object;
using IterFunc = void (*)(Object& object, void* args);
using CondFunc = int (*)(const Object& object, void* args);

class Object {
 public:
  virtual ~Object() = default;
  virtual ClassNumber isA() const = 0;
  virtual const char* nameOf() const = 0;
  virtual unsigned hashValue() const = 0;
  virtual int isEqual(const Object& other) const = 0;
  virtual int isSortable() const { return 0; }
  virtual int isAssociation() const { return 0; }
  /// Calls `f` on the object itself.
  virtual void forEach(IterFunc f, void* args) { f(*this, args); }
  /// The object itself when `test` holds for it, else the error object.
  virtual Object& firstThat(CondFunc test, void* args) const;
  virtual Object& lastThat(CondFunc test, void* args) const;
  virtual void printOn(OutFile& out) const = 0;

  /// The error object.
  static Object& ZERO;

  // Objects reach the heap only through create(), which yields ZERO instead of
  // throwing when memory is exhausted.
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* block) noexcept;
  static void operator delete(void* block, const std::nothrow_t&) noexcept;

 protected:
  Object() = default;
  Object(const Object&) = default;
};

/// Equality of the tree: same class number, and `a.isEqual(b)`.
inline int equal(const Object& a, const Object& b) {
  return a.isA() == b.isA() && a.isEqual(b);
}

inline bool isError(const Object& object) { return equal(object, Object::ZERO); }

/// A new T on the heap, or the error object when memory is exhausted.
template <class T, class... Args>
Object& create(Args&&... args) {
  T* made = new (std::nothrow) T(std::forward<Args>(args)...);
  return made ? static_cast<Object&>(*made) : Object::ZERO;
}

/// A new T on the heap; ends the run with "Not enough memory." when there is none.
template <class T, class... Args>
T& make(Args&&... args) {
  Object& made = create<T>(std::forward<Args>(args)...);
  if (isError(made)) fail_memory();
  return static_cast<T&>(made);
}

class Sortable : public Object {
 public:
  int isSortable() const override { return 1; }
  virtual int isLessThan(const Object& other) const = 0;

 protected:
  Sortable() = default;
  Sortable(const Sortable&) = default;
};

/// Order of the tree: same class number, and `a.isLessThan(b)`.
inline int precedes(const Sortable& a, const Sortable& b) {
  return a.isA() == b.isA() && a.isLessThan(b);
}

// A string object: a heap block holding a NUL-terminated text. Its own equality
// and order are byte-wise; the tool's word strings replace both.
class String : public Sortable {
 public:
  ClassNumber isA() const override { return kStringClass; }
  const char* nameOf() const override { return "String"; }
  unsigned hashValue() const override;
  int isEqual(const Object& other) const override;
  int isLessThan(const Object& other) const override;
  /// Writes the text, without its NUL and nothing else.
  void printOn(OutFile& out) const override;

  /// The held text, or the empty text when no block is held.
  const char* str() const { return length ? text : ""; }
  /// The length of the text in bytes.
  std::size_t size() const { return length ? length - 1 : 0; }

 protected:
  String() = default;

  std::size_t length = 0;  // bytes of the block, NUL included; 0 when none is held
  char* text = nullptr;
};

class Error : public Object {
 public:
  ClassNumber isA() const override { return kErrorClass; }
  const char* nameOf() const override { return "Error"; }
  unsigned hashValue() const override { return 0; }
  /// Only the error object itself, not an equal one.
  int isEqual(const Object& other) const override { return &other == this; }
  void printOn(OutFile& out) const override { out.write("Error\n"); }
};

extern Error theErrorObject;

class Container : public Object {
 public:
  std::size_t getItemsInContainer() const { return itemsInContainer; }
  virtual void printHeader(OutFile& out) const;
  virtual void printSeparator(OutFile& out) const;
  virtual void printTrailer(OutFile& out) const;

 protected:
  std::size_t itemsInContainer = 0;
};

// The containers that take elements in and find them: a name in the class tree with
// no members of its own, since the sorted arrays supply both.
class Collection : public Container {};

// A growable array of slots indexed from `lowerbound` to `upperbound`. It owns its
// elements: destroying it destroys every element. Free slots hold the error object.
class AbstractArray : public Collection {
 public:
  using Index = std::ptrdiff_t;

  /// Obtains upper - lower + 1 free slots; ends the run with "Not enough memory."
  /// when the slot array cannot be had.
  AbstractArray(Index upper, Index lower, std::size_t delta);
  ~AbstractArray() override;
  AbstractArray(const AbstractArray&) = delete;
  AbstractArray& operator=(const AbstractArray&) = delete;

  unsigned hashValue() const override { return 0; }
  int isEqual(const Object& other) const override { return &other == this; }
  void printOn(OutFile& out) const override { printContentsOn(out); }

  Index lowerBound() const { return lowerbound; }
  Index upperBound() const { return upperbound; }
  std::size_t capacity() const { return static_cast<std::size_t>(upperbound - lowerbound + 1); }

  /// Header, every element of every used slot over the whole capacity, trailer.
  virtual void printContentsOn(OutFile& out) const;

 protected:
  Object& objectAt(Index index) const { return *slots[index - lowerbound]; }
  /// Grows to hold at least `wanted` slots, by whole steps of `delta`; ends the run
  /// with "Error:  Out of Memory" (status 3) when the memory cannot be had.
  void reallocate(std::size_t wanted);

  Object** slots = nullptr;
  Index lowerbound;
  Index upperbound;
  std::size_t delta;
};

class SortedArray : public AbstractArray {
 public:
  SortedArray(Index upper, Index lower, std::size_t delta)
      : AbstractArray(upper, lower, delta), lastElementIndex(lower - 1) {}

  ClassNumber isA() const override { return kSortedArrayClass; }
  const char* nameOf() const override { return "SortedArray"; }

 protected:
  Index lastElementIndex;  // lowerbound - 1 while empty
};

#endif  // ZORVEN_OBJECTS_H_
