#include "bsortarr.h"

#include <algorithm>
#include <cstdint>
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

// An item with its sort key (see BSortedArray::sortKey; 0 tells nothing).
template <class T>
struct Keyed {
  std::uint64_t key;
  T item;
};

template <class T>
inline bool keys_decide(const Keyed<T>& a, const Keyed<T>& b) {
  return a.key != b.key && a.key && b.key;
}

template <class T, class Before>
void insertion_sort(T* run, std::size_t count, Before before) {
  for (std::size_t i = 1; i < count; ++i) {
    T moving = run[i];
    std::size_t j = i;
    for (; j > 0 && before(moving, run[j - 1]); --j) run[j] = run[j - 1];
    run[j] = moving;
  }
}

// Merges the sorted runs run[0, left) and run[left, count) in place, stably (of two
// equal items the one from the left run comes first), with the shorter run copied
// to `spare` first: the merge then fills the places from the end it left free.
template <class T, class Before>
void merge_adjacent(T* run, std::size_t left, std::size_t count, T* spare, Before before) {
  std::size_t right = count - left;
  if (left <= right) {
    std::copy(run, run + left, spare);
    std::size_t i = 0, j = left, k = 0;
    while (i < left && j < count) run[k++] = before(run[j], spare[i]) ? run[j++] : spare[i++];
    while (i < left) run[k++] = spare[i++];
  } else {
    std::copy(run + left, run + count, spare);
    std::size_t i = left, j = right, k = count;  // one past the next item of each
    while (i > 0 && j > 0) run[--k] = before(spare[j - 1], run[i - 1]) ? run[--i] : spare[--j];
    while (j > 0) run[--k] = spare[--j];
  }
}

// Bottom-up merge sort, stable, with `spare` of count / 2 places.
template <class T, class Before>
void sort_stably(T* items, T* spare, std::size_t count, Before before) {
  constexpr std::size_t kRun = 16;
  for (std::size_t at = 0; at < count; at += kRun)
    insertion_sort(items + at, std::min(kRun, count - at), before);
  for (std::size_t width = kRun; width < count; width *= 2) {
    for (std::size_t at = 0; at + width < count; at += 2 * width)
      merge_adjacent(items + at, width, std::min(2 * width, count - at), spare, before);
  }
}

// The places that sort_distinct() needs for `count` items: the items and half as
// many spare ones.
inline std::size_t sorting_room(std::size_t count) { return count + count / 2; }

// Sorts the keyed items stably and keeps the first of each run of equal ones, in
// place, handing the others to `discard`. Returns how many were kept.
template <class T, class Before, class Discard>
std::size_t sort_distinct(Keyed<T>* items, std::size_t count, Before before, Discard discard) {
  auto keyed_before = [before](const Keyed<T>& a, const Keyed<T>& b) {
    return keys_decide(a, b) ? a.key < b.key : before(a.item, b.item);
  };
  sort_stably(items, items + count, count, keyed_before);  // the spare places follow the items
  if (count == 0) return 0;
  std::size_t kept = 1;
  for (std::size_t i = 1; i < count; ++i) {
    const Keyed<T>& last_kept = items[kept - 1];
    if (!keys_decide(last_kept, items[i]) && !before(last_kept.item, items[i].item))
      discard(items[i].item);
    else
      items[kept++] = items[i];
  }
  return kept;
}

// The last index p in [-1, last] whose element is not greater than the probe in the
// ascending run `held`, where probe_before(element) tells that the probe is less:
// found by steps doubling down from `last`, then halving, so that a few new elements
// among many held ones cost few comparisons.
template <class ProbeBefore>
AbstractArray::Index last_not_after(Object* const* held, AbstractArray::Index last,
                                    ProbeBefore probe_before) {
  using Index = AbstractArray::Index;
  if (last < 0 || !probe_before(held[last])) return last;
  Index after = last;  // held[after] is greater than the probe
  Index step = 1;
  Index at = last - 1;
  while (at >= 0 && probe_before(held[at])) {
    after = at;
    step *= 2;
    at = after - step;
  }
  Index before = at < 0 ? -1 : at;  // -1, or an element not greater than the probe
  while (after - before > 1) {
    Index mid = before + (after - before) / 2;
    if (probe_before(held[mid]))
      after = mid;
    else
      before = mid;
  }
  return before;
}

// The elements set aside, sorted and distinct, as mergeFromBack() takes them.
class SetAside {
 public:
  SetAside(const Keyed<Object*>* sorted, std::size_t count) : sorted_(sorted), count_(count) {}
  std::size_t count() const { return count_; }
  bool before_held(std::size_t j, const Object& held) const {
    return precedes(sortable(sorted_[j].item), static_cast<const Sortable&>(held));
  }
  bool held_before(const Object& held, std::size_t j) const {
    return precedes(static_cast<const Sortable&>(held), sortable(sorted_[j].item));
  }
  Object* take(std::size_t j) const { return sorted_[j].item; }
  void drop(std::size_t j) const { delete sorted_[j].item; }

 private:
  const Keyed<Object*>* sorted_;
  std::size_t count_;
};

// New words, sorted and distinct, as mergeFromBack() takes them: each becomes an
// entry only when no held one equals it.
class NewWords {
 public:
  NewWords(const Keyed<const char*>* sorted, std::size_t count, Entry& scratch)
      : sorted_(sorted), count_(count), scratch_(scratch) {}
  std::size_t count() const { return count_; }
  bool before_held(std::size_t j, const Object& held) const {
    return compare(sorted_[j].item, key_of(held)) < 0;
  }
  bool held_before(const Object& held, std::size_t j) const {
    return compare(key_of(held), sorted_[j].item) < 0;
  }
  Object* take(std::size_t j) const {
    scratch_.setkey(sorted_[j].item);
    return &make<Entry>(scratch_);
  }
  void drop(std::size_t) const {}

 private:
  static const char* key_of(const Object& held) {
    return static_cast<const Entry&>(held).getkey().str();
  }

  const Keyed<const char*>* sorted_;
  std::size_t count_;
  Entry& scratch_;
};

}  // namespace

// Sorting the new elements and merging them with the held ones needs room for the
// new ones with their sort keys and half as many spare places (sorting_room());
// without it they go in one by one, which gives the same list.
std::size_t BSortedArray::mergePending() {
  std::size_t fresh = pending;
  if (fresh == 0) return 0;
  pending = 0;
  std::size_t held = static_cast<std::size_t>(lastElementIndex - lowerbound + 1);
  auto* keyed = static_cast<Keyed<Object*>*>(allocate(sorting_room(fresh) * sizeof(Keyed<Object*>)));
  if (!keyed) return addEachInTurn(held, fresh);
  Object** set_aside = slots + held;
  for (std::size_t i = 0; i < fresh; ++i) {
    keyed[i] = Keyed<Object*>{sortKey(sortable(set_aside[i])), set_aside[i]};
    set_aside[i] = &ZERO;
  }
  auto before = [](Object* a, Object* b) { return precedes(sortable(a), sortable(b)); };
  std::size_t kept = sort_distinct(keyed, fresh, before, [](Object* repeat) { delete repeat; });
  SetAside sorted(keyed, kept);
  std::size_t dropped = fresh - kept + mergeFromBack(held, sorted);
  release(keyed);
  return dropped;
}

// Each element set aside is taken out of its slot, then destroyed when an equal one
// is held, else added; an add() only writes slots already taken out.
std::size_t BSortedArray::addEachInTurn(std::size_t held, std::size_t fresh) {
  std::size_t dropped = 0;
  for (std::size_t k = 0; k < fresh; ++k) {
    Object*& slot = slots[held + k];
    Sortable& element = static_cast<Sortable&>(*slot);
    slot = &ZERO;
    if (!addIfLacking(element, [&]() -> Sortable& { return element; })) {
      delete &element;
      ++dropped;
    }
  }
  return dropped;
}

// Merges from the back, into the free slots after the held elements: each new one,
// largest first, finds its place among the held ones, the held ones after it move
// up, and a new one equal to a held one is dropped; the gap so left is closed with
// one block move at the end. A few new ones among many held ones find their places
// by steps doubling down (last_not_after); many new ones step through the held ones
// one by one, each fetched from memory well before it is compared, since in a long
// list it is the fetching, not the comparing, that costs.
template <class NewOnes>
std::size_t BSortedArray::mergeFromBack(std::size_t held, const NewOnes& fresh_ones) {
  const std::size_t fresh = fresh_ones.count();
  const bool step_by_step = fresh * 64 >= held;
  constexpr Index kAhead = 8;  // elements fetched before their turn
  Index i = static_cast<Index>(held) - 1;
  Index k = static_cast<Index>(held + fresh) - 1;
  std::size_t dropped = 0;
  for (Index j = static_cast<Index>(fresh) - 1; j >= 0; --j) {
    const std::size_t at = static_cast<std::size_t>(j);
    auto new_before = [&](const Object* element) { return fresh_ones.before_held(at, *element); };
    if (step_by_step) {
      while (i >= 0 && new_before(slots[i])) {
        if (i >= 2 * kAhead) __builtin_prefetch(slots[i - 2 * kAhead]);
        if (i >= kAhead) __builtin_prefetch(comparedBytes(*slots[i - kAhead]));
        slots[k--] = slots[i--];
      }
    } else {
      Index place = last_not_after(slots, i, new_before);
      std::size_t moved = static_cast<std::size_t>(i - place);
      k -= static_cast<Index>(moved);
      std::memmove(slots + k + 1, slots + place + 1, moved * sizeof(Object*));
      i = place;
    }
    if (i >= 0 && !fresh_ones.held_before(*slots[i], at)) {
      fresh_ones.drop(at);
      ++dropped;
    } else {
      slots[k--] = fresh_ones.take(at);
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
  return dropped;
}

namespace {

// Of the `count` sorted distinct words, keeps at the front, in order, those that the
// list holds or its filter allows; how many are kept. The filter is asked once, of
// all the words the list lacks, found by one walk along the list beside them.
std::size_t keep_allowed(const ListOfWords& list, Keyed<const char*>* keyed, std::size_t count) {
  if (count == 0) return 0;
  const char** lacking = static_cast<const char**>(allocate(count * sizeof(const char*)));
  bool* refused = static_cast<bool*>(allocate(count * sizeof(bool)));
  if (!lacking || !refused) fail_memory();
  std::size_t lacking_count = 0;
  std::size_t listed = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char* word = keyed[i].item;
    while (listed < list.count() && compare(list.entry(listed).getkey().str(), word) < 0) ++listed;
    if (listed == list.count() || compare(list.entry(listed).getkey().str(), word) != 0)
      lacking[lacking_count++] = word;
  }
  list.filter->refuse_ascending(lacking, lacking_count, refused);
  std::size_t kept = 0;
  std::size_t next_lacking = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const bool is_lacking = next_lacking < lacking_count && lacking[next_lacking] == keyed[i].item;
    if (is_lacking && refused[next_lacking++]) continue;
    keyed[kept++] = keyed[i];
  }
  release(refused);
  release(lacking);
  return kept;
}

}  // namespace

// The slots grow first for every word, so that a list that cannot grow ends the run
// before any entry is made. Without room for sorting, each word is looked up and
// added in turn, which gives the same list.
void ListOfWords::addWords(const char* const* words, std::size_t count) {
  if (count == 0) return;
  mergePending();
  Entry scratch;
  auto* keyed =
      static_cast<Keyed<const char*>*>(allocate(sorting_room(count) * sizeof(Keyed<const char*>)));
  if (!keyed) {
    for (std::size_t i = 0; i < count; ++i) {
      scratch.setkey(words[i]);
      addCopyIfNew(scratch);
    }
    return;
  }
  for (std::size_t i = 0; i < count; ++i)
    keyed[i] = Keyed<const char*>{collation_prefix(words[i]), words[i]};
  auto before = [](const char* a, const char* b) { return compare(a, b) < 0; };
  std::size_t distinct = sort_distinct(keyed, count, before, [](const char*) {});
  if (filter) distinct = keep_allowed(*this, keyed, distinct);
  std::size_t held = this->count();
  if (lastElementIndex + static_cast<Index>(distinct) > upperbound) reallocate(held + distinct);
  NewWords sorted(keyed, distinct, scratch);
  mergeFromBack(held, sorted);
  release(keyed);
}

void ListOfWords::addCopy(const Entry& entry) {
  if (pendingCount() == 0 && (lastElementIndex < lowerbound || followsLast(entry)))
    append(make<Entry>(entry));
  else
    addPending(make<Entry>(entry));
}

const void* ListOfWords::comparedBytes(const Object& element) const {
  return static_cast<const Entry&>(element).getkey().str();
}

std::uint64_t ListOfWords::sortKey(const Sortable& element) const {
  return collation_prefix(static_cast<const Entry&>(element).getkey().str());
}

// The LW file's first and last lines are comments, so the reader passes over them.
void ListOfWords::printHeader(OutFile& out) const { out.write("% List of words for ZORVEN\n"); }
void ListOfWords::printSeparator(OutFile&) const {}
void ListOfWords::printTrailer(OutFile& out) const { out.write("% End of the list\n"); }
