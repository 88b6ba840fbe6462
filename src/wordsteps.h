// The per-word steps of building and marking, for any scanner's word loop.
//
// WordCollector serves `b` and `a`: each scanned word is handed to collect(), and
// finish() puts the new ones into the list once the text is read. A word whose exact
// bytes were met before is passed over at once; any other becomes a new entry set
// aside. finish() sorts those and merges them in, so that the list ends as if each
// word had been looked up and, when missing, added in turn: the first of equal words is kept, and a listed word wins
// over a new one. A word that the list's filter refuses (under -k, one the list has
// held before) is not added.
//
// WordFinder serves `m`: find() gives the listed entry equal to a word, or none. Each
// distinct byte string is looked up in the list once and its answer remembered.
//
// Both take the word as `length` bytes followed by a NUL (as a scanner's string
// holds it); they keep nothing of it but copies.
#ifndef ZORVEN_WORDSTEPS_H_
#define ZORVEN_WORDSTEPS_H_

#include <cstddef>

#include "bsortarr.h"
#include "class.h"

class WordCollector {
 public:
  explicit WordCollector(ListOfWords& list) : list_(list) { list.memo.serve(WordMemo::Use::kSeen); }

  /// Takes one word for the list. Ends the run with "Not enough memory." when a new
  /// entry cannot be made, or "Error:  Out of Memory" when the list cannot grow.
  void collect(const char* word, std::size_t length);
  /// Puts the words collected into the list; call it once the text is read.
  void finish() { list_.mergePending(); }

 private:
  bool refused();
  // Looks the word up and adds it at once when the list lacks it.
  void add_if_missing();

  ListOfWords& list_;
  Entry scratch_;
};

class WordFinder {
 public:
  explicit WordFinder(ListOfWords& list);

  /// The listed entry whose key equals the word, or null when it is not listed.
  const Entry* find(const char* word, std::size_t length);

 private:
  ListOfWords& list_;
  Entry scratch_;
};

#endif  // ZORVEN_WORDSTEPS_H_
