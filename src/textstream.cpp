#include "textstream.h"

#include <algorithm>
#include <csignal>
#include <cstring>

#include <unistd.h>

#include "disksync.h"
#include "latin2.h"

namespace {

// The high bit of each of the eight bytes that is a line feed is set, and no other.
inline std::uint64_t line_feeds_in(std::uint64_t eight) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
  std::uint64_t zero_where_line_feed = eight ^ (0x0101010101010101u * '\n');
  // Each byte's low seven bits plus 0x7F carry into its high bit unless all are
  // zero; no carry leaves the byte.
  return ~(((zero_where_line_feed & kLow7) + kLow7) | zero_where_line_feed | kLow7);
}

// Which of the eight bytes, as they lay in memory, is the first one flagged.
inline std::size_t first_flagged_byte(std::uint64_t flags) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return static_cast<std::size_t>(__builtin_clzll(flags)) / 8;
#else
  return static_cast<std::size_t>(__builtin_ctzll(flags)) / 8;
#endif
}

#ifdef ZORVEN_TEST_HOOKS
long read_budget = -1;
long write_budget = -1;
long raise_budget = -1;
int raised_signal = 0;

// Counts written bytes off the signal hook's budget; raises the signal when it is spent.
void count_written(std::size_t bytes) {
  if (raise_budget < 0) return;
  raise_budget -= static_cast<long>(std::min<std::size_t>(bytes, static_cast<std::size_t>(raise_budget)));
  if (raise_budget == 0) {
    raise_budget = -1;
    std::raise(raised_signal);
  }
}

// How many of `wanted` bytes the hook lets through; counts them off the budget.
std::size_t allowed(long& budget, std::size_t wanted) {
  if (budget < 0) return wanted;
  std::size_t granted = std::min<std::size_t>(wanted, static_cast<std::size_t>(budget));
  budget -= static_cast<long>(granted);
  return granted;
}
#else
constexpr long read_budget = -1;
constexpr long write_budget = -1;
std::size_t allowed(long, std::size_t wanted) { return wanted; }
void count_written(std::size_t) {}
#endif

// A new mark for a fill of any input buffer: no two fills share one.
std::uint64_t next_fill_mark() {
  static std::uint64_t fills = 0;
  return ++fills;
}

constexpr char kCarriageReturn = 13;
constexpr char kEndOfText = 26;

// The index of the first carriage return or byte 26 among `count` bytes, or `count`.
std::size_t first_special(const char* bytes, std::size_t count) {
  const void* cr = std::memchr(bytes, kCarriageReturn, count);
  std::size_t limit = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - bytes) : count;
  const void* eot = std::memchr(bytes, kEndOfText, limit);
  return eot ? static_cast<std::size_t>(static_cast<const char*>(eot) - bytes) : limit;
}

}  // namespace

#ifdef ZORVEN_TEST_HOOKS
void fail_reads_after(long bytes) { read_budget = bytes; }
void fail_writes_after(long bytes) { write_budget = bytes; }
void raise_after_writes(long bytes, int signal) {
  raise_budget = bytes;
  raised_signal = signal;
}
#endif

// A new source: its first `count` bytes in the buffer, nothing read of it yet, and
// the buffer's bytes of another source gone.
void InFile::start_source(std::size_t count, bool source_done) {
  fill_mark_ = next_fill_mark();
  pos_ = 0;
  end_ = count;
  buffer_[end_] = '\0';
  source_done_ = source_done;
  state_ = 0;
  carriage_return_last_ = false;
  file_offset_ = 0;
  lone_carriage_returns_ = 0;
  cut_at_ = -1;
}

bool InFile::open(const char* name) {
  close();
  file_ = std::fopen(name, "rb");
  start_source(0, false);
  return file_ != nullptr;
}

bool InFile::open_bytes(const char* bytes, std::size_t count) {
  close();
  if (count > kBufferSize) return false;
  std::memcpy(buffer_, bytes, count);
  start_source(count, true);
  return true;
}

void InFile::close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

// Moves the unread bytes to the front and reads blocks until at least one new
// byte survives the text-mode rules. On the way it counts the carriage returns that
// no line feed follows (a CR at the end of a block is judged by the next block's
// first byte) and notes where a byte 26 cut the file short.
bool InFile::fill() {
  const bool more = read_more();
  buffer_[end_] = '\0';
  return more;
}

bool InFile::read_more() {
  if (deferred_out_) deferred_out_->put_deferred();
  fill_mark_ = next_fill_mark();
  std::size_t kept = end_ - pos_;
  std::memmove(buffer_, buffer_ + pos_, kept);
  pos_ = 0;
  end_ = kept;
  while (end_ == kept) {
    if (source_done_ || !file_) return false;
    std::size_t room = kBufferSize - end_;
    std::size_t wanted = allowed(read_budget, room);
    char* block = buffer_ + end_;
    std::size_t got = wanted ? std::fread(block, 1, wanted, file_) : 0;
    if (wanted == 0 || std::ferror(file_)) {
      state_ |= kBad;
      source_done_ = true;
      return false;
    }
    if (got < wanted) source_done_ = true;
    if (carriage_return_last_ && (got == 0 || block[0] != '\n')) ++lone_carriage_returns_;
    carriage_return_last_ = false;
    // The bytes before the first carriage return or byte 26 already stand where
    // they belong; from there on each byte is judged.
    std::size_t first = first_special(block, got);
    end_ += first;
    for (std::size_t i = first; i < got; ++i) {
      char c = block[i];
      if (c == kEndOfText) {
        bool more = i + 1 < got || (got == wanted && std::fgetc(file_) != EOF);
        if (more) cut_at_ = file_offset_ + static_cast<long long>(i);
        source_done_ = true;
        break;
      }
      if (c != kCarriageReturn) {
        buffer_[end_++] = c;
      } else if (i + 1 == got) {
        carriage_return_last_ = !source_done_;
        if (source_done_) ++lone_carriage_returns_;
      } else if (block[i + 1] != '\n') {
        ++lone_carriage_returns_;
      }
    }
    file_offset_ += static_cast<long long>(got);
  }
  if (use_latin2) latin2_in_place_to_internal(buffer_ + kept, end_ - kept);
  return true;
}

std::size_t InFile::read_line(char* dest, std::size_t room) {
  std::size_t stored = 0;
  while (stored < room && good()) {
    if (pos_ == end_ && !refill()) break;
    const char* start = buffer_ + pos_;
    std::size_t available = std::min(end_ - pos_, room - stored);
    const void* line_feed = std::memchr(start, '\n', available);
    std::size_t taken =
        line_feed ? static_cast<std::size_t>(static_cast<const char*>(line_feed) - start) : available;
    std::memcpy(dest + stored, start, taken);
    stored += taken;
    pos_ += taken;
    if (line_feed) break;
  }
  return stored;
}

bool InFile::refill() {
  if (fill()) return true;
  if (!bad()) state_ |= kEof | kFailed;
  return false;
}

OutFile::~OutFile() {
  if (file_) close();
}

void OutFile::start_afresh() {
  pos_ = 0;
  bad_ = false;
  deferred_count_ = 0;
  disk_sync_ = nullptr;
  written_ = 0;
}

bool OutFile::open_mode(const char* name, const char* mode) {
  if (file_) close();
  start_afresh();
  file_ = std::fopen(name, mode);
  if (!file_) return false;
  // Our own buffer does the blocking, so a failed write shows at once.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  return true;
}

bool OutFile::open(const char* name) { return open_mode(name, "wb"); }

bool OutFile::adopt(int fd) {
  if (file_) close();
  start_afresh();
  file_ = fdopen(fd, "wb");
  if (!file_) {
    ::close(fd);
    return false;
  }
  std::setvbuf(file_, nullptr, _IONBF, 0);
  return true;
}

bool OutFile::drain() {
  if (deferred_count_) put_deferred();
  flush();
  return file_ && !bad_;
}

// Under -2 the bytes are stored in the internal form, which flush() turns back.
void OutFile::write_bytes(const char* bytes, std::size_t size) {
  if (deferred_count_) put_deferred();
  for (std::size_t i = 0; i < size; ++i)
    store(use_latin2 ? static_cast<char>(latin2_to_internal(static_cast<unsigned char>(bytes[i]))) : bytes[i]);
}

void OutFile::write(const char* text) {
  if (bad_) return;
  put_bytes(text, std::strlen(text));
}

// The text is copied eight bytes at a time, inline, as the runs between two line
// feeds or marks are short: the eight are stored whole, and when they hold a line
// feed the copy goes on behind it, over the bytes stored after it. The buffer is
// written out at the same points as byte by byte: when it is full and one more byte
// comes.
void OutFile::put_now(const char* bytes, std::size_t count) {
  const char* end = bytes + count;
  while (bytes < end) {
    if (pos_ == kBufferSize) flush();
    std::size_t room = std::min(kBufferSize - pos_, static_cast<std::size_t>(end - bytes));
    char* to = buffer_ + pos_;
    std::size_t i = 0;
    bool line_feed = false;
    for (; i + 8 <= room; i += 8) {
      std::uint64_t eight;
      std::memcpy(&eight, bytes + i, sizeof eight);
      std::memcpy(to + i, &eight, sizeof eight);
      if (std::uint64_t found = line_feeds_in(eight)) {
        i += first_flagged_byte(found);
        line_feed = true;
        break;
      }
    }
    if (!line_feed) {
      for (; i < room && bytes[i] != '\n'; ++i) to[i] = bytes[i];
      line_feed = i < room;
    }
    pos_ += i;
    bytes += i;
    if (!line_feed) continue;
    store('\r');
    store('\n');
    ++bytes;
  }
}

void OutFile::flush() {
  std::size_t pending = pos_;
  pos_ = 0;
  if (pending == 0) return;
  if (bad_ || !file_) {
    bad_ = true;
    return;
  }
  if (use_latin2) internal_in_place_to_latin2(buffer_, pending);
  std::size_t permitted = allowed(write_budget, pending);
  std::size_t written = std::fwrite(buffer_, 1, permitted, file_);
  if (written < pending) bad_ = true;
  count_written(written);
  written_ += static_cast<long long>(written);
  if (disk_sync_) disk_sync_->written(written_);
}

bool OutFile::close() {
  if (!file_) return false;
  if (deferred_count_) put_deferred();
  flush();
  if (std::fclose(file_) != 0) bad_ = true;
  file_ = nullptr;
  return !bad_;
}
