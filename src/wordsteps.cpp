#include "wordsteps.h"

// A miss of the memo is settled by the list's look-up; the memo remembers the bytes
// when it has room for them.
void WordCollector::collect(const char* word, std::size_t length) {
  WordMemo& memo = list_.memo;
  const Entry* unused;
  if (memo.find(word, length, unused)) return;
  scratch_.setkey(word);
  if (isError(list_.findMember(scratch_))) list_.add(make<Entry>(scratch_));
  memo.remember(word, length, nullptr);
}

// The answers hold as long as the list keeps the size it had when they were found:
// it only ever grows.
WordFinder::WordFinder(ListOfWords& list) : list_(list) {
  list.memo.serve(WordMemo::Use::kFound);
  if (list.memo_list_size != list.count()) {
    list.memo.clear();
    list.memo_list_size = list.count();
  }
}

const Entry* WordFinder::find(const char* word, std::size_t length) {
  const Entry* found;
  if (list_.memo.find(word, length, found)) return found;
  scratch_.setkey(word);
  Object& listed = list_.findMember(scratch_);
  found = isError(listed) ? nullptr : &static_cast<const Entry&>(listed);
  list_.memo.remember(word, length, found);
  return found;
}
