#include "markdraft.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string_view>

#include "latin2.h"
#include "messages.h"
#include "occurrences.h"

namespace {

constexpr char kScratchName[] = "(temporary copy)";

// How many times `byte` stands in the `size` bytes at `bytes`: counted in blocks
// small enough for a byte's count, which the compiler turns into wide compares.
std::size_t count_of(const char* bytes, std::size_t size, char byte) {
  constexpr std::size_t kBlock = 255;
  std::size_t count = 0;
  for (std::size_t start = 0; start < size; start += kBlock) {
    const std::size_t end = size - start < kBlock ? size : start + kBlock;
    unsigned char in_block = 0;
    for (std::size_t i = start; i < end; ++i) in_block = static_cast<unsigned char>(in_block + (bytes[i] == byte));
    count += in_block;
  }
  return count;
}

// The next place of one byte in a text, looked for only once the last one found is
// passed.
class NextByte {
 public:
  NextByte(const char* text, std::size_t size, char byte) : text_(text), size_(size), byte_(byte) {}
  /// The first place of the byte at or after `from`, or the text's size.
  std::size_t at_or_after(std::size_t from) {
    if (found_ < from || !looked_) {
      const void* at = from < size_ ? std::memchr(text_ + from, byte_, size_ - from) : nullptr;
      found_ = at ? static_cast<std::size_t>(static_cast<const char*>(at) - text_) : size_;
      looked_ = true;
    }
    return found_;
  }

 private:
  const char* text_;
  std::size_t size_;
  char byte_;
  std::size_t found_ = 0;
  bool looked_ = false;
};

// The scratch file lies in memory where the system allows it, on disk otherwise.
std::FILE* open_scratch() {
#ifdef MFD_CLOEXEC
  const int fd = memfd_create("zorven-drafts", MFD_CLOEXEC);
  if (fd >= 0) {
    if (std::FILE* file = fdopen(fd, "w+b")) return file;
    close(fd);
  }
#endif
  return std::tmpfile();
}

}  // namespace

ScratchFile::ScratchFile() {
  file_ = open_scratch();
  if (!file_) fail_open_output(kScratchName);
}

ScratchFile::~ScratchFile() { std::fclose(file_); }

long ScratchFile::size() {
  if (std::fseek(file_, 0, SEEK_END) != 0) fail_read();
  const long end = std::ftell(file_);
  if (end < 0) fail_read();
  return end;
}

// The pages of a view are mapped at once where the system can, as they are all read.
#ifdef MAP_POPULATE
constexpr int kPopulate = MAP_POPULATE;
#else
constexpr int kPopulate = 0;
#endif

ScratchFile::View::View(std::FILE* file, long start, long end) {
  const long page = sysconf(_SC_PAGESIZE);
  const long from = page > 0 ? start - start % page : 0;
  mapped_size_ = static_cast<std::size_t>(end - from);
  size_ = static_cast<std::size_t>(end - start);
  if (mapped_size_ == 0) return;
  mapped_ = mmap(nullptr, mapped_size_, PROT_READ, MAP_PRIVATE | kPopulate, fileno(file), from);
  if (mapped_ == MAP_FAILED) fail_read();
  bytes_ = static_cast<const char*>(mapped_) + (start - from);
}

ScratchFile::View::~View() {
  if (mapped_size_ != 0) munmap(mapped_, mapped_size_);
}

// The draft's stream writes through a descriptor of its own onto the file's end.
MarkDraft::MarkDraft(void (*write_mark)(OutFile& out, const Entry& entry), ScratchFile& scratch)
    : write_mark_(write_mark), scratch_(scratch), start_(scratch.size()) {
  const int fd = dup(fileno(scratch.file()));
  if (fd < 0 || !out_.adopt(fd)) fail_open_output(kScratchName);
}

void MarkDraft::placing(std::size_t ordinal, const Entry& entry, bool in_title) {
  placing_ = true;
  current_entry_ = &entry;
  current_ = ordinal;
  current_in_title_ = in_title;
  current_written_ = false;
}

void MarkDraft::placed() {
  placing_ = false;
  if (current_written_) return;
  std::vector<Waiting>& waiting = waiting_[current_entry_];
  if (current_in_title_ && !waiting.empty() && waiting.back().in_title) return;
  waiting.push_back({current_, current_in_title_});
}

// A mark that waits is written after the marks placed since, so the last of the
// entry's that wait is taken: one that never comes (behind an author's index
// command) stays at the front, and takes no mark from the others.
void MarkDraft::write(OutFile& out, const Entry& entry) {
  std::size_t ordinal = kUntagged;
  if (placing_ && &entry == current_entry_ && !current_written_) {
    ordinal = current_;
    current_written_ = true;
  } else if (!waiting_.empty()) {
    const auto found = waiting_.find(&entry);
    if (found != waiting_.end()) {
      ordinal = found->second.back().ordinal;
      found->second.pop_back();
      if (found->second.empty()) waiting_.erase(found);
    }
  }
  marks_.push_back({&entry, ordinal});
  const char sentinel = kSentinel;
  out.put_bytes(&sentinel, 1);
}

void MarkDraft::finish() {
  if (!out_.close()) fail_write();
  end_ = scratch_.size();
}

// The copy is read in one pass: the bytes between marks go as they stand, as
// written bytes, since the copy's stream applied the text-mode rules and the code
// page already (the carriage returns before line feeds, the bytes of -2). A group
// mark's braces stand right before and right after its sentinel.
bool MarkDraft::copy_chosen(OutFile& to, const OccurrenceChoice& choice, bool group_marks) {
  const ScratchFile::View view(scratch_.file(), start_, end_);
  const char* const copy = view.bytes();
  const std::size_t size = view.size();
  if (count_of(copy, size, kSentinel) != marks_.size()) return false;
  auto put = [&](std::size_t from, std::size_t end) { to.write_bytes(copy + from, end - from); };
  NextByte next_sentinel(copy, size, kSentinel);
  std::size_t from = 0;       // the first byte not yet put
  std::size_t text_from = 0;  // the first byte behind the last mark
  for (std::size_t mark = 0;;) {
    const std::size_t at = next_sentinel.at_or_after(from);
    if (at == size) break;
    const Mark& here = marks_[mark++];
    const bool keep = here.ordinal == kUntagged || choice.chosen(here.ordinal);
    const bool braces = group_marks && !keep && at > text_from && copy[at - 1] == '{' &&
                        at + 1 < size && copy[at + 1] == '}';
    put(from, at - (braces ? 1 : 0));
    if (keep) write_mark_(to, *here.entry);
    from = text_from = at + 1 + (braces ? 1 : 0);
  }
  put(from, size);
  return true;
}
