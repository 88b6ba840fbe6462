#include "markdraft.h"

#include <unistd.h>

#include <cstring>
#include <memory>
#include <string_view>

#include "messages.h"
#include "occurrences.h"

namespace {

constexpr char kScratchName[] = "(temporary copy)";

// The copy was written by the text-mode rules, which the marked file's stream applies
// again: each carriage return they put before a line feed goes. The bytes kept.
std::size_t drop_line_end_returns(char* copy, std::size_t size) {
  std::size_t kept = 0;
  std::size_t from = 0;
  while (from < size) {
    const void* found = std::memchr(copy + from, '\r', size - from);
    std::size_t end = found ? static_cast<std::size_t>(static_cast<const char*>(found) - copy) : size;
    const bool drop = end + 1 < size && copy[end + 1] == '\n';
    if (found && !drop) ++end;  // a carriage return of the text's own stays
    std::memmove(copy + kept, copy + from, end - from);
    kept += end - from;
    from = drop ? end + 1 : end;
  }
  return kept;
}

// How many times `byte` stands in `text`.
std::size_t count_of(std::string_view text, char byte) {
  std::size_t count = 0;
  const char* const end = text.data() + text.size();
  for (const char* at = text.data();
       (at = static_cast<const char*>(std::memchr(at, byte, static_cast<std::size_t>(end - at))));
       ++at)
    ++count;
  return count;
}

}  // namespace

ScratchFile::ScratchFile() {
  file_ = std::tmpfile();
  if (!file_) fail_open_output(kScratchName);
}

ScratchFile::~ScratchFile() { std::fclose(file_); }

long ScratchFile::size() {
  if (std::fseek(file_, 0, SEEK_END) != 0) fail_read();
  const long end = std::ftell(file_);
  if (end < 0) fail_read();
  return end;
}

// The draft's stream writes through a descriptor of its own onto the file's end.
MarkDraft::MarkDraft(void (*write_mark)(OutFile& out, const Entry& entry), ScratchFile& scratch)
    : write_mark_(write_mark), scratch_(scratch), start_(scratch.size()) {
  const int fd = dup(fileno(scratch.file()));
  if (fd < 0 || !out_.adopt(fd)) fail_open_output(kScratchName);
}

void MarkDraft::placing(std::size_t ordinal, const Entry& entry, bool in_title) {
  placing_ = true;
  current_ = ordinal;
  if (in_title) in_title_.emplace(&entry, ordinal);
}

void MarkDraft::placed() { placing_ = false; }

// A mark written while its occurrence is placed is that occurrence's; one written
// later is a title's, that of the entry's first occurrence in the title.
void MarkDraft::write(OutFile& out, const Entry& entry) {
  std::size_t ordinal = current_;
  if (!placing_) {
    const auto found = in_title_.find(&entry);
    ordinal = found == in_title_.end() ? kUntagged : found->second;
    if (found != in_title_.end()) in_title_.erase(found);
  } else {
    in_title_.erase(&entry);
  }
  ordinals_.push_back(ordinal);
  const char sentinel = kSentinel;
  out.put_bytes(&sentinel, 1);
  write_mark_(out, entry);
  out.put_bytes(&sentinel, 1);
}

void MarkDraft::finish() {
  if (!out_.close()) fail_write();
  end_ = scratch_.size();
}

// The copy is read whole: the bytes between marks go as they stand, each mark whole
// or not at all. A group mark's braces stand right before its first sentinel and
// right after its second.
bool MarkDraft::copy_chosen(OutFile& to, const OccurrenceChoice& choice, bool group_marks) {
  std::size_t size = 0;
  const std::unique_ptr<char[]> bytes = read_whole(size);
  const char sentinel = kSentinel;
  if (count_of(std::string_view(bytes.get(), size), sentinel) != 2 * ordinals_.size()) return false;
  const std::string_view copy(bytes.get(), drop_line_end_returns(bytes.get(), size));
  std::size_t from = 0;
  for (std::size_t mark = 0;; ++mark) {
    const std::size_t open = copy.find(sentinel, from);
    const std::size_t close = open == std::string_view::npos ? open : copy.find(sentinel, open + 1);
    if (close == std::string_view::npos) break;
    const std::size_t ordinal = mark < ordinals_.size() ? ordinals_[mark] : kUntagged;
    const bool keep = ordinal == kUntagged || choice.chosen(ordinal);
    const bool braces = group_marks && !keep && open > from && copy[open - 1] == '{' &&
                        close + 1 < copy.size() && copy[close + 1] == '}';
    to.put_bytes(copy.data() + from, open - from - (braces ? 1 : 0));
    if (keep) to.put_bytes(copy.data() + open + 1, close - open - 1);
    from = close + 1 + (braces ? 1 : 0);
  }
  to.put_bytes(copy.data() + from, copy.size() - from);
  return true;
}

// Read into a block of its own size, which is not cleared first.
std::unique_ptr<char[]> MarkDraft::read_whole(std::size_t& size) {
  size = static_cast<std::size_t>(end_ - start_);
  std::unique_ptr<char[]> bytes(new char[size ? size : 1]);
  if (std::fseek(scratch_.file(), start_, SEEK_SET) != 0) fail_read();
  if (std::fread(bytes.get(), 1, size, scratch_.file()) != size) fail_read();
  return bytes;
}
