#include "seen.h"

#include <sys/stat.h>

#include "messages.h"
#include "low.h"

std::uint8_t keep_seen = 0;

std::string seen_name(const char* lw) { return std::string(lw) + ".seen"; }

namespace {

// Adds a copy of `word` with its key alone unless an equal key is held.
void add_key(ListOfWords& keys, const CString& word, Entry& scratch) {
  scratch.setkey(word);
  if (isError(keys.findMember(scratch))) keys.add(make<Entry>(scratch));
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
  warn_dropped(name.c_str(), file.lone_carriage_returns(), file.cut_at());
}

bool SeenWords::refuses(const Entry& word) {
  if (isError(seen_.findMember(word))) return false;
  if (isError(refused_.findMember(word))) refused_.add(make<Entry>(word));
  return true;
}

void SeenWords::report_refused() const {
  if (refused_.count() == 0) return;
  say("Not added again: ", std::to_string(refused_.count()).c_str(), " words deleted from the list before.\n");
}

void SeenWords::prepare(const CString& lw) {
  CString list(lw);
  appendext(list, "LW");
  name_ = seen_name(list.str());
  if (!file_.begin(name_.c_str())) fail_open_write(name_.c_str());
}

void SeenWords::write(const ListOfWords& list) {
  Entry scratch;
  for (std::size_t i = 0; i < list.count(); ++i) add_key(seen_, list.entry(i).getkey(), scratch);
  say("Writing words seen to file ", name_.c_str(), "\n");
  seen_.printContentsOn(file_.out());
  if (!file_.commit()) fail_close(name_.c_str());
}
