#include "wordsteps.h"

// A miss of the memo goes to the entries set aside: the merge, not a look-up per
// word, recognises one equal to a listed word or to another set aside. Under -k the
// list's filter must only be asked of words the list lacks, so there a miss is looked
// up in the list as it stood before this batch. When the memo is full, the words set
// aside are merged in and the memo starts again; when it cannot be had at all, each
// word is looked up and added in turn.
void WordCollector::collect(const char* word, std::size_t length) {
  WordMemo& memo = list_.memo;
  const Entry* unused;
  if (memo.find(word, length, unused)) return;
  scratch_.setkey(word);
  if (length > WordMemo::kMaxWordBytes) {  // too long for any memo
    add_if_missing();
    return;
  }
  bool listed = list_.filter && list_.count() && !isError(list_.findMember(scratch_));
  if (!memo.remember(word, length, nullptr)) {
    list_.mergePending();
    memo.clear();
    if (!memo.remember(word, length, nullptr)) {
      if (!listed) add_if_missing();
      return;
    }
  }
  if (!listed && !refused()) list_.addPending(make<Entry>(scratch_));
}

void WordCollector::add_if_missing() {
  if (isError(list_.findMember(scratch_)) && !refused()) list_.add(make<Entry>(scratch_));
}

// Under -k the list's filter refuses the words the list has held before.
bool WordCollector::refused() { return list_.filter && list_.filter->refuses(scratch_); }

// The answers hold as long as the list keeps the size it had when they were found:
// it only ever grows.
WordFinder::WordFinder(ListOfWords& list) : list_(list) {
  list.mergePending();
  list.memo.serve(WordMemo::Use::kFound);
  if (list.memo_list_size != list.count()) {
    list.memo.clear();
    list.memo_list_size = list.count();
  }
}

const Entry* WordFinder::find(const char* word, std::size_t length) {
  const Entry* found;
  if (list_.count() == 0) return nullptr;
  if (list_.memo.find(word, length, found)) return found;
  scratch_.setkey(word);
  Object& listed = list_.findMember(scratch_);
  found = isError(listed) ? nullptr : &static_cast<const Entry&>(listed);
  list_.memo.remember(word, length, found);
  return found;
}
