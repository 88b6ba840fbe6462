#include "bsortarr.h"

#include <algorithm>
#include <cstring>

AbstractArray::Index BSortedArray::findPos(const Sortable& probe) const {
  Index lo = 0;
  Index hi = lastElementIndex - lowerbound;
  Index mid = (lo + hi) / 2;
  while (hi > lo) {
    // The list is larger than the caches: fetch the two elements that the next
    // step may compare while this one is compared.
    __builtin_prefetch(slots[(lo + mid) / 2]);
    __builtin_prefetch(slots[(mid + 1 + hi) / 2]);
    if (precedes(sortableAt(lowerbound + mid), probe))
      lo = mid + 1;
    else
      hi = mid;
    mid = (lo + hi) / 2;
  }
  if (mid == lastElementIndex - lowerbound && precedes(sortableAt(lastElementIndex), probe))
    return lastElementIndex + 1;
  return mid + lowerbound;
}

Object& BSortedArray::findMember(const Sortable& probe) const {
  Index at = findPos(probe);
  if (at > lastElementIndex) return ZERO;
  Object& element = objectAt(at);
  return equal(element, probe) ? element : ZERO;
}

// The tail from the new element's place on moves up by one slot in one block move.
void BSortedArray::add(Sortable& element) {
  if (pending) mergePending();
  if (lastElementIndex == upperbound) reallocate(capacity() + 1);
  Index place = findPos(element) - lowerbound;
  Index last = lastElementIndex - lowerbound;
  if (place <= last)
    std::memmove(&slots[place + 1], &slots[place],
                 static_cast<std::size_t>(last - place + 1) * sizeof(Object*));
  slots[place] = &element;
  ++itemsInContainer;
  ++lastElementIndex;
}

void BSortedArray::append(Sortable& element) {
  if (pending) mergePending();
  if (lastElementIndex == upperbound) reallocate(capacity() + 1);
  slots[lastElementIndex - lowerbound + 1] = &element;
  ++itemsInContainer;
  ++lastElementIndex;
}

// The slots grow exactly when add() would grow them for the same element.
void BSortedArray::addPending(Sortable& element) {
  if (lastElementIndex + static_cast<Index>(pending) == upperbound) reallocate(capacity() + 1);
  slots[lastElementIndex - lowerbound + 1 + static_cast<Index>(pending)] = &element;
  ++pending;
}

namespace {

inline const Sortable& sortable(const Object* object) {
  return *static_cast<const Sortable*>(object);
}

// Stable: of two equal elements the one from `left` comes first.
void merge_runs(Object** left, std::size_t left_count, Object** right, std::size_t right_count,
                Object** into) {
  std::size_t i = 0, j = 0;
  while (i < left_count && j < right_count)
    *into++ = precedes(sortable(right[j]), sortable(left[i])) ? right[j++] : left[i++];
  while (i < left_count) *into++ = left[i++];
  while (j < right_count) *into++ = right[j++];
}

void insertion_sort(Object** run, std::size_t count) {
  for (std::size_t i = 1; i < count; ++i) {
    Object* moving = run[i];
    std::size_t j = i;
    for (; j > 0 && precedes(sortable(moving), sortable(run[j - 1])); --j) run[j] = run[j - 1];
    run[j] = moving;
  }
}

// Bottom-up merge sort, stable, with `buffer` of `count` slots.
void sort_stably(Object** elements, Object** buffer, std::size_t count) {
  constexpr std::size_t kRun = 16;
  for (std::size_t at = 0; at < count; at += kRun)
    insertion_sort(elements + at, std::min(kRun, count - at));
  Object** from = elements;
  Object** to = buffer;
  for (std::size_t width = kRun; width < count; width *= 2) {
    for (std::size_t at = 0; at < count; at += 2 * width) {
      std::size_t left = std::min(width, count - at);
      std::size_t right = std::min(width, count - at - left);
      merge_runs(from + at, left, from + at + left, right, to + at);
    }
    std::swap(from, to);
  }
  if (from != elements) std::copy(from, from + count, elements);
}

// Keeps the first of each run of equal elements, destroys the others; the freed
// slots at the end get the error object. Returns how many were kept.
std::size_t drop_repeats(Object** elements, std::size_t count) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (kept && equal(*elements[kept - 1], *elements[i]))
      delete elements[i];
    else
      elements[kept++] = elements[i];
  }
  for (std::size_t i = kept; i < count; ++i) elements[i] = &Object::ZERO;
  return kept;
}

}  // namespace

// Sorting the new elements and merging them with the held ones needs one buffer as
// large as the new ones; without it they go in one by one, which gives the same list.
void BSortedArray::mergePending() {
  std::size_t fresh = pending;
  if (fresh == 0) return;
  pending = 0;
  std::size_t held = static_cast<std::size_t>(lastElementIndex - lowerbound + 1);
  Object** buffer = static_cast<Object**>(allocate(fresh * sizeof(Object*)));
  if (!buffer) {
    addEachInTurn(held, fresh);
    return;
  }
  sort_stably(slots + held, buffer, fresh);
  fresh = drop_repeats(slots + held, fresh);
  mergeSorted(held, fresh, buffer);
  release(buffer);
}

// Each element set aside is taken out of its slot, then destroyed when an equal one
// is held, else added; an add() only writes slots already taken out.
void BSortedArray::addEachInTurn(std::size_t held, std::size_t fresh) {
  for (std::size_t k = 0; k < fresh; ++k) {
    Object*& slot = slots[held + k];
    Sortable& element = static_cast<Sortable&>(*slot);
    slot = &ZERO;
    if (isError(findMember(element)))
      BSortedArray::add(element);
    else
      delete &element;
  }
}

namespace {

// The last index p in [-1, last] whose element is not greater than `probe` in the
// ascending run `held`: found by steps doubling down from `last`, then halving, so
// that a few new elements among many held ones cost few comparisons.
AbstractArray::Index last_not_after(Object* const* held, AbstractArray::Index last,
                                    const Sortable& probe) {
  using Index = AbstractArray::Index;
  if (last < 0 || !precedes(probe, sortable(held[last]))) return last;
  Index after = last;  // held[after] is greater than the probe
  Index step = 1;
  Index at = last - 1;
  while (at >= 0 && precedes(probe, sortable(held[at]))) {
    after = at;
    step *= 2;
    at = after - step;
  }
  Index before = at < 0 ? -1 : at;  // -1, or an element not greater than the probe
  while (after - before > 1) {
    Index mid = before + (after - before) / 2;
    if (precedes(probe, sortable(held[mid])))
      after = mid;
    else
      before = mid;
  }
  return before;
}

}  // namespace

// Merges from the back: each new element (copied to `buffer`, largest first) finds
// its place among the held ones, the held ones after it move up in one block, and a
// new element equal to a held one is destroyed; the gaps so left are closed with one
// block move at the end.
void BSortedArray::mergeSorted(std::size_t held, std::size_t fresh, Object** buffer) {
  std::copy(slots + held, slots + held + fresh, buffer);
  Index i = static_cast<Index>(held) - 1;
  Index k = static_cast<Index>(held + fresh) - 1;
  std::size_t dropped = 0;
  for (Index j = static_cast<Index>(fresh) - 1; j >= 0; --j) {
    const Sortable& new_one = sortable(buffer[j]);
    Index place = last_not_after(slots, i, new_one);
    std::size_t moved = static_cast<std::size_t>(i - place);
    k -= static_cast<Index>(moved);
    std::memmove(slots + k + 1, slots + place + 1, moved * sizeof(Object*));
    i = place;
    if (i >= 0 && !precedes(sortable(slots[i]), new_one)) {
      delete buffer[j];
      ++dropped;
    } else {
      slots[k--] = buffer[j];
    }
  }
  std::size_t kept = held + fresh - dropped;
  if (dropped) {
    std::memmove(slots + i + 1, slots + k + 1,
                 static_cast<std::size_t>(static_cast<Index>(held + fresh) - 1 - k) * sizeof(Object*));
    for (std::size_t at = kept; at < held + fresh; ++at) slots[at] = &ZERO;
  }
  itemsInContainer += kept - held;
  lastElementIndex += static_cast<Index>(kept - held);
}

// The LW file's first and last lines are comments, so the reader passes over them.
void ListOfWords::printHeader(OutFile& out) const { out.write("% List of words for ZORVEN\n"); }
void ListOfWords::printSeparator(OutFile&) const {}
void ListOfWords::printTrailer(OutFile& out) const { out.write("% End of the list\n"); }
