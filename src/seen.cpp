#include "seen.h"

#include <sys/stat.h>

#include "messages.h"
#include "low.h"

std::uint8_t keep_seen = 0;

std::string seen_name(const char* lw) { return std::string(lw) + ".seen"; }

namespace {

// Adds a copy of `word` with its key alone unless an equal key is held or given
// before (merged in at the next mergePending).
void add_key(ListOfWords& keys, const CString& word, Entry& scratch) {
  scratch.setkey(word);
  keys.addCopy(scratch);
}

}  // namespace

SeenWords::SeenWords()
    : seen_(make<ListOfWords>(5000, 0, 1000)), refused_(make<ListOfWords>(100, 0, 1000)) {}

SeenWords::~SeenWords() {
  delete &seen_;
  delete &refused_;
}

void SeenWords::read(const CString& lw) {
  const std::string name = seen_name(lw.str());
  struct stat status;
  if (::lstat(name.c_str(), &status) != 0) return;
  InFile file;
  if (!file.open(name.c_str())) fail_open_read(name.c_str());
  say("Reading words seen before from file ", name.c_str(), "\n");
  Entry line;
  Entry scratch;
  while (line.read(file)) add_key(seen_, line.getkey(), scratch);
  seen_.mergePending();
  warn_dropped(name.c_str(), file.lone_carriage_returns(), file.cut_at());
}

// The words held back are set aside as met and merged in whenever they outnumber
// the distinct ones found before, so that counting them takes n log n.
bool SeenWords::refuses(const Entry& word) {
  if (isError(seen_.findMember(word))) return false;
  refused_.addCopy(word);
  if (refused_.pendingCount() > refused_.count()) refused_.mergePending();
  return true;
}

void SeenWords::refuse_ascending(const char* const* words, std::size_t count, bool* refused) {
  Entry scratch;
  std::size_t seen = 0;
  for (std::size_t i = 0; i < count; ++i) {
    while (seen < seen_.count() && compare(seen_.entry(seen).getkey().str(), words[i]) < 0) ++seen;
    refused[i] = seen < seen_.count() && compare(seen_.entry(seen).getkey().str(), words[i]) == 0;
    if (!refused[i]) continue;
    scratch.setkey(words[i]);
    refused_.addCopy(scratch);
  }
  if (refused_.pendingCount() > refused_.count()) refused_.mergePending();
}

void SeenWords::report_refused() {
  refused_.mergePending();
  note_refused_words(refused_.count());
}

void SeenWords::prepare(const CString& lw) {
  CString list(lw);
  appendext(list, "LW");
  name_ = seen_name(list.str());
  if (!file_.begin(name_.c_str())) fail_open_write(name_.c_str());
}

// The keys of the list, in order, join the seen ones in one merge.
void SeenWords::write(const ListOfWords& list, Replacement& list_file, const CString& list_name) {
  Entry scratch;
  for (std::size_t i = 0; i < list.count(); ++i) add_key(seen_, list.entry(i).getkey(), scratch);
  seen_.mergePending();
  say("Writing words seen to file ", name_.c_str(), "\n");
  seen_.printContentsOn(file_.out());
  if (!file_.finish()) fail_close(name_.c_str());
  const std::string backup = name_ + "~";
  if (!file_.keep_old_as(backup.c_str())) fail_backup(backup.c_str());
  Replacement* failed = commit_together({&list_file, &file_});
  if (failed == &list_file) fail_close_lw(list_name.str());
  if (failed) fail_close(name_.c_str());
}
