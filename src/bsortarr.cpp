#include "bsortarr.h"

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

// The LW file's first and last lines are comments, so the reader passes over them.
void ListOfWords::printHeader(OutFile& out) const { out.write("% List of words for ZORVEN\n"); }
void ListOfWords::printSeparator(OutFile&) const {}
void ListOfWords::printTrailer(OutFile& out) const { out.write("% End of the list\n"); }
