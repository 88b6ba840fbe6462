#include "wordsteps.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "csort.h"
#include "utf8.h"

// A miss of the memo is set aside as bytes: the merge, not a look-up per word,
// recognises one equal to a listed word or to another set aside, and only a word
// that the list lacks, and under -k its filter allows (asked of the whole batch at
// once), becomes an entry. When the memo is full, the words set aside are merged in and the
// memo starts again; when it or the store cannot get memory, words are looked up and
// added one by one.
void WordCollector::collect(const char* word, std::size_t length) {
  WordMemo& memo = list_.memo;
  const Entry* unused;
  if (memo.find(word, length, unused)) return;
  if (length > WordMemo::kMaxWordBytes) {  // too long for any memo
    scratch_.setkey(word);
    add_if_missing();
    return;
  }
  if (!memo.remember(word, length, nullptr)) {
    add_set_aside();
    memo.clear();
    if (!memo.remember(word, length, nullptr)) {
      scratch_.setkey(word);
      add_if_missing();
      return;
    }
  }
  if (!set_aside_.add(word, length)) {
    add_set_aside();
    scratch_.setkey(word);
    add_if_missing();
  }
}

void WordCollector::add_if_missing() { list_.addCopyIfNew(scratch_); }

void WordCollector::add_set_aside() {
  list_.addWords(set_aside_.words(), set_aside_.count());
  set_aside_.clear();
}

WordCollector::WordStore::~WordStore() {
  clear();
  release(block_);
  release(words_);
}

bool WordCollector::WordStore::add(const char* word, std::size_t length) {
  if (count_ == room_) {
    std::size_t room = room_ ? room_ * 2 : 1024;
    auto* grown = static_cast<const char**>(::reallocate(words_, room * sizeof(const char*)));
    if (!grown) return false;
    words_ = grown;
    room_ = room;
  }
  if (!block_ || block_used_ + length + 1 > kBlockBytes) {
    char* block = static_cast<char*>(allocate(kBlockBytes));
    if (!block) return false;
    std::memcpy(block, &block_, sizeof block_);
    block_ = block;
    block_used_ = sizeof block_;
  }
  char* at = block_ + block_used_;
  std::memcpy(at, word, length);
  at[length] = '\0';
  block_used_ += length + 1;
  words_[count_++] = at;
  return true;
}

void WordCollector::WordStore::clear() {
  while (block_) {
    char* older;
    std::memcpy(&older, block_, sizeof older);
    if (!older) break;
    release(block_);
    block_ = older;
  }
  block_used_ = sizeof block_;
  count_ = 0;
}

// The memo is filled once for each size of the list, which only ever grows: with
// every listed key in its equality form, so that a word whose form it lacks is not
// listed; or, when the list holds more keys than the memo takes, with the answers
// of the look-ups made so far.
WordFinder::WordFinder(ListOfWords& list) : list_(list) {
  list.mergePending();
  list.memo.serve(WordMemo::Use::kFound);
  raw_found_.serve(WordMemo::Use::kFound);
  if (list.memo_list_size != list.count()) {
    list.memo.clear();
    list.memo_list_size = list.count();
    list.memo_holds_list = hold_every_key();
  }
  std::string raw;
  for (std::size_t i = 0; i < list.count(); ++i) {
    const char* key = list.entry(i).getkey().str();
    const std::size_t length = std::strlen(key);
    listed_keys_.add(key, length);
    if (!use_utf8) continue;
    raw.clear();
    append_utf8(raw, key, length);
    listed_raw_keys_.add(raw.data(), raw.size());
  }
}

bool WordFinder::hold_every_key() {
  WordMemo& memo = list_.memo;
  std::size_t record_bytes = 0;
  for (std::size_t i = 0; i < list_.count(); ++i)
    record_bytes += WordMemo::record_bytes(list_.entry(i).getkey().size());
  if (!memo.reserve(list_.count(), record_bytes)) return false;
  for (std::size_t i = 0; i < list_.count(); ++i) {
    const Entry& entry = list_.entry(i);
    const char* key = entry.getkey().str();
    std::size_t length = std::strlen(key);
    if (length <= WordMemo::kMaxWordBytes && equality_form(key, length, form_)) key = form_;
    if (!memo.remember(key, length, &entry)) {
      memo.clear();
      return false;
    }
  }
  return true;
}

const Entry* WordFinder::find_sketched(const char* word, std::size_t length) {
  const Entry* found;
  if (list_.memo_holds_list) {
    if (length > WordMemo::kMaxWordBytes) return nullptr;
    if (equality_form(word, length, form_)) word = form_;
    return list_.memo.find(word, length, found) ? found : nullptr;
  }
  if (list_.memo.find(word, length, found)) return found;
  scratch_.setkey(word);
  Object& listed = list_.findMember(scratch_);
  found = isError(listed) ? nullptr : &static_cast<const Entry&>(listed);
  list_.memo.remember(word, length, found);
  return found;
}
