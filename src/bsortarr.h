// The sorted word list.
//
// BSortedArray keeps sortable objects in ascending order in a growable array and
// finds the place of an object with one binary search, which serves insertion and
// look-up alike. Many new objects at once are set aside in the free slots after the
// last element and then sorted and merged in, in n log n instead of a tail move
// per object. ListOfWords is the word list: a BSortedArray of entries that prints
// itself as an LW file and carries the four command operations; it takes many new
// words as bytes in the same way (addWords), and its word memo serves the per-word
// steps of building and marking (wordsteps.h).
#ifndef ZORVEN_BSORTARR_H_
#define ZORVEN_BSORTARR_H_

#include <cstddef>
#include <cstdint>

#include "class.h"
#include "objects.h"
#include "replacement.h"
#include "runcontext.h"
#include "wordmemo.h"

class BSortedArray : public SortedArray {
 public:
  BSortedArray(Index upper, Index lower, std::size_t delta) : SortedArray(upper, lower, delta) {}

  /// Inserts `element` (not a copy) at its place; the array owns it from then on.
  /// Makes no test for an equal element: callers look it up first. Merges the
  /// elements set aside first. Ends the run with "Error:  Out of Memory" (status 3)
  /// when the slots cannot grow.
  virtual void add(Sortable& element);
  /// Sets `element` aside for the next mergePending(); the array owns it from then
  /// on. Look-ups do not see it until then. The slots grow as for add().
  void addPending(Sortable& element);
  /// Puts the elements set aside in their places: of equal ones the first set aside
  /// is kept, and one equal to an element already held is destroyed; the order is
  /// that of addIfLacking() for each, in turn. Must be called before the array is
  /// printed. Returns how many were destroyed as equal to another.
  std::size_t mergePending();
  /// How many elements are set aside.
  std::size_t pendingCount() const { return pending; }
  /// Adds the element that `make()` gives unless one equal to `probe` is held (the
  /// elements set aside merged first): true when it was added. One binary search and
  /// a tail move; for many at once, addPending() and mergePending() take n log n.
  template <class Make>
  bool addIfLacking(const Sortable& probe, Make make) {
    if (pending) mergePending();
    if (!isError(findMember(probe))) return false;
    add(make());
    return true;
  }
  /// True when `probe` comes after the last element (an LW file in order gives
  /// only such entries); false for an empty array.
  bool followsLast(const Sortable& probe) const {
    return lastElementIndex >= lowerbound && precedes(sortableAt(lastElementIndex), probe);
  }
  /// Puts `element`, which followsLast(), after the last element, as add() would.
  void append(Sortable& element);
  /// The index of the first element not less than `probe`, or last + 1.
  virtual Index findPos(const Sortable& probe) const;
  /// The stored element equal to `probe`, or the error object.
  virtual Object& findMember(const Sortable& probe) const;

  std::size_t count() const { return itemsInContainer; }

 protected:
  /// A number whose order agrees with the elements' order wherever two such numbers
  /// differ and neither is 0; 0 tells nothing. Sorting the elements set aside
  /// compares these first.
  virtual std::uint64_t sortKey(const Sortable&) const { return 0; }
  /// Where the bytes lie that comparing `element` reads, for fetching them ahead.
  virtual const void* comparedBytes(const Object& element) const { return &element; }
  /// Merges the new ones that `fresh_ones` gives, sorted and distinct, with the
  /// `held` elements; the slots must have room for all of them (bsortarr.cpp).
  /// Returns how many of the new ones it dropped as equal to a held one.
  template <class NewOnes>
  std::size_t mergeFromBack(std::size_t held, const NewOnes& fresh_ones);

 private:
  const Sortable& sortableAt(Index index) const {
    return static_cast<const Sortable&>(objectAt(index));
  }
  std::size_t addEachInTurn(std::size_t held, std::size_t fresh);

  std::size_t pending = 0;  // elements set aside, in the slots after the last one
};

// What makelist asks before it adds a word that the list lacks.
class AddFilter {
 public:
  virtual ~AddFilter() = default;
  /// True when `word` must not be added to the list.
  virtual bool refuses(const Entry& word) = 0;
  /// refuses() for each of `count` distinct words in ascending order, none of them
  /// listed: sets refused[i] for each that must not be added, asked of many at once.
  virtual void refuse_ascending(const char* const* words, std::size_t count, bool* refused) = 0;
};

class ListOfWords : public BSortedArray {
 public:
  ListOfWords(Index upper, Index lower, std::size_t delta) : BSortedArray(upper, lower, delta) {}

  /// The entry at `position` (0 to count() - 1) in the list's order.
  const Entry& entry(std::size_t position) const {
    return static_cast<const Entry&>(objectAt(lowerbound + static_cast<Index>(position)));
  }
  Entry& entry(std::size_t position) {
    return static_cast<Entry&>(objectAt(lowerbound + static_cast<Index>(position)));
  }

  /// Adds a copy of `entry` unless an equal one is held or was given before it: at
  /// once while the entries come in order, else set aside (from the first one out of
  /// order on) until mergePending(), which then counts the repeats. Entries in any
  /// order so take n log n, in order n. Ends the run as add() and make() do.
  void addCopy(const Entry& entry);
  /// Adds a copy of `word` at once unless an equal one is held or the filter refuses
  /// it (asked only of a word the list lacks): true when added.
  bool addCopyIfNew(const Entry& word) {
    if (pendingCount()) mergePending();
    if (!isError(findMember(word)) || (filter && filter->refuses(word))) return false;
    add(make<Entry>(word));
    return true;
  }

  /// Asked by makelist for every word the list lacks, when set (switch -k); not owned.
  AddFilter* filter = nullptr;

  void printHeader(OutFile& out) const override;
  void printSeparator(OutFile& out) const override;
  void printTrailer(OutFile& out) const override;

  // The command operations. Each takes a file name, gives it its default extension
  // in place, and either completes or ends the run with its own message.

  /// Reads the LW file `name` into the list, keeping the first of duplicated keys.
  /// With `refuse_breaking_forms`, an index form with unbalanced braces ends the run,
  /// naming its line, since its marks would break the TeX text. Like makelist and
  /// mark, it warns of what the text-mode rules dropped.
  void readfrom(CString& name, bool refuse_breaking_forms = false);
  /// Writes the list to the LW file `name`, replacing it only once it is complete
  /// and keeping the old file as NAME~.
  void writeto(CString& name);
  /// Writes the list into `file`, to replace the LW file `name` once the caller
  /// commits it: the new file complete and on disk, a copy of the old one made to
  /// take the place of NAME~. Ends the run as writeto() does when it cannot.
  void writeto(CString& name, Replacement& file);
  /// Adds each of the `count` words, given in the order met, that the list lacks and
  /// its filter allows: of equal ones the first, as new entries, with one sort, one
  /// question to the filter and one merge. Ends the
  /// run with "Error:  Out of Memory" when the slots cannot grow for all of them, or
  /// "Not enough memory." when an entry cannot be made.
  void addWords(const char* const* words, std::size_t count);
  /// Adds every word of the TeX file `name` that the list lacks; under -p the
  /// context's counter counts the phrases of its words.
  void makelist(CString& name, const RunContext& context);
  /// makelist() with the settings of a plain run.
  void makelist(CString& name) { makelist(name, RunContext()); }
  /// Copies the TeX file `name` to its marked file, an index command behind every
  /// listed word (in a group of its own when the context says so); the marked file
  /// is replaced only once it is complete.
  void mark(CString& name, const RunContext& context);
  /// mark() with the settings of a plain run.
  void mark(CString& name) { mark(name, RunContext()); }

 private:
  friend class WordCollector;
  friend class WordFinder;

  std::uint64_t sortKey(const Sortable& element) const override;
  const void* comparedBytes(const Object& element) const override;

  WordMemo memo;
  std::size_t memo_list_size = 0;  // the count for which the memo of marking holds
  bool memo_holds_list = false;    // it holds every key, not answers of look-ups
};

#endif  // ZORVEN_BSORTARR_H_
