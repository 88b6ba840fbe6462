// Text-mode file streams.
//
// Every file the tool reads or writes goes through these two classes, which apply
// the MS-DOS text-mode rules on every platform:
//   - reading drops every carriage return (13) and treats a byte 26 (Ctrl-Z) as the
//     end of the input: nothing after it is ever seen;
//   - writing turns every line feed (10) into a carriage return and a line feed;
//   - under -2 (latin2.h) every byte read is turned into the internal form, and
//     every byte written back into ISO-8859-2.
// What reading drops is counted, so that the caller can tell the user: the carriage
// returns that no line feed follows, and a byte 26 that is not the file's last byte.
// Both are buffered in blocks; the per-byte operations are inline because the
// scanner calls them once for every byte of every book.
#ifndef ZORVEN_TEXTSTREAM_H_
#define ZORVEN_TEXTSTREAM_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

class DiskSync;
class OutFile;

// An input file. States: end of input, failed, hard error; good when none is set.
// A read at the end of the input sets both end of input and failed, and they stay set.
// A read error of the system (a directory opened as a file, an I/O error) sets the
// hard-error state instead.
class InFile {
 public:
  InFile() = default;
  ~InFile() { close(); }
  InFile(const InFile&) = delete;
  InFile& operator=(const InFile&) = delete;

  /// Opens `name` for reading; false when it cannot be opened.
  bool open(const char* name);
  /// Reads the `count` bytes at `bytes` instead of a file, as they stand (no text-mode
  /// rules: they were read through them already); false when they are more than the
  /// buffer holds.
  bool open_bytes(const char* bytes, std::size_t count);
  /// Closes the file; nothing is reported.
  void close();
  /// Before the buffer's bytes move or new ones come, puts what `out` holds to be
  /// put later (bytes of this buffer that a scanner passed on); none when null.
  void put_deferred_before_moving(OutFile* out) { deferred_out_ = out; }

  bool good() const { return state_ == 0; }
  bool eof() const { return state_ & kEof; }
  bool failed() const { return state_ & kFailed; }
  bool bad() const { return state_ & kBad; }

  /// Reads one byte: 0..255, or -1 when none could be read (state set as above).
  int get() {
    if (!good()) return -1;
    if (pos_ == end_ && !refill()) return -1;
    return static_cast<unsigned char>(buffer_[pos_++]);
  }

  /// The next byte without consuming it, or -1. It never sets the end of input; a
  /// read error of the system met on the way sets the hard-error state, as get() would.
  int peek() {
    if (!good()) return -1;
    if (pos_ == end_ && !fill()) return -1;
    return static_cast<unsigned char>(buffer_[pos_]);
  }

  /// Consumes one byte, like get() without the result.
  void skip() { get(); }

  /// Makes up to `wanted` (at most 256) next bytes readable without consuming them:
  /// returns how many there are (fewer only at the end of the input) and sets `bytes`
  /// to them. It changes the state as peek() does.
  std::size_t peek_bytes(const unsigned char*& bytes, std::size_t wanted) {
    if (!good()) return 0;
    while (end_ - pos_ < wanted && fill()) {
    }
    bytes = reinterpret_cast<const unsigned char*>(buffer_ + pos_);
    return end_ - pos_ < wanted ? end_ - pos_ : wanted;
  }

  /// The bytes read but not yet consumed, at least one unless the input holds no
  /// more (the state is then set as by get()): their count, with `bytes` set to them.
  /// They stay valid until the next read, peek or consume. A zero byte that is no
  /// part of the input stands behind them, so that a loop over them that stops at
  /// a zero byte needs no count.
  std::size_t buffered(const char*& bytes) {
    if (!good()) return 0;
    if (pos_ == end_ && !refill()) return 0;
    bytes = buffer_ + pos_;
    return end_ - pos_;
  }
  /// Consumes the first `count` of the bytes that buffered() gave.
  void consume(std::size_t count) { pos_ += count; }
  /// True when every byte read is consumed: the next buffered() reads more, moving
  /// the buffer's bytes.
  bool used_up() const { return pos_ == end_; }
  /// Tells the fills of the buffer apart, across all input files: it changes
  /// whenever the buffer's bytes move or new ones come.
  std::uint64_t fill_mark() const { return fill_mark_; }

  /// Reads bytes up to the next line feed, which stays unread, or to the end of the
  /// input; at most `room` of them, into `dest`. Returns how many were stored.
  std::size_t read_line(char* dest, std::size_t room);

  /// Carriage returns dropped so far that no line feed followed (at the end of the
  /// file or before a byte 26 too).
  std::size_t lone_carriage_returns() const { return lone_carriage_returns_; }
  /// The offset in the file of a byte 26 that ended the input while more bytes
  /// followed it, or -1 when none did (yet).
  long long cut_at() const { return cut_at_; }

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  void start_source(std::size_t count, bool source_done);
  bool fill();    // keeps the unread bytes and reads more; false when none came
  bool read_more();  // fill() but for the zero byte behind the bytes read
  bool refill();  // fill(), setting the end-of-input state when nothing is left

  std::FILE* file_ = nullptr;
  OutFile* deferred_out_ = nullptr;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool source_done_ = false;  // the file's end or a byte 26 was met
  bool carriage_return_last_ = false;  // the last byte of the last block read was a CR
  long long file_offset_ = 0;          // bytes read from the file before the last block
  std::size_t lone_carriage_returns_ = 0;
  long long cut_at_ = -1;
  std::uint64_t fill_mark_ = 0;
  // The states, as bits: tested at every byte read, so in one load.
  enum : unsigned char { kEof = 1, kFailed = 2, kBad = 4 };
  unsigned char state_ = 0;
  // Bytes of the input, carriage returns already dropped, and a zero byte behind them.
  char buffer_[kBufferSize + 1];
};

// An output file. A byte that cannot be stored sets the hard-error state, which
// stays set. put() does not test the state first; write() writes nothing once the
// stream is in error.
class OutFile {
 public:
  OutFile() = default;
  ~OutFile();
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;

  /// Opens `name` for writing, created or emptied; false when it cannot be opened.
  bool open(const char* name);
  /// Writes to the open descriptor `fd`, which it owns from then on; false when the
  /// descriptor cannot be used (it is then closed).
  bool adopt(int fd);
  /// For a file that is synced to disk once complete: tells `sync` how far the file
  /// has got after every write, so that it can sync the bytes in the background.
  void sync_as_written(DiskSync* sync) { disk_sync_ = sync; }
  /// Writes what is buffered, keeping the file open; false when that or an earlier
  /// write failed.
  bool drain();
  /// Writes what is buffered and closes; false when a write or the closing failed,
  /// or the stream was already in error.
  bool close();

  bool bad() const { return bad_; }
  bool is_open() const { return file_ != nullptr; }

  void put(char c) {
    if (deferred_count_) put_deferred();
    if (c == '\n') store('\r');
    store(c);
  }

  /// Puts `count` bytes, as put() would put each of them, in blocks.
  void put_bytes(const char* bytes, std::size_t count) {
    if (deferred_count_) put_deferred();
    put_now(bytes, count);
  }

  /// Puts `count` bytes later: at the next put or write of this stream, at
  /// put_deferred(), or when it is drained or closed, in one block with the bytes
  /// deferred directly behind them. The caller keeps the bytes unchanged until then.
  /// A word scanner passes the text on this way, so that copying costs nothing per word.
  void put_later(const char* bytes, std::size_t count) {
    if (deferred_count_ && deferred_ + deferred_count_ == bytes) {
      deferred_count_ += count;
      return;
    }
    if (deferred_count_) put_deferred();
    deferred_ = bytes;
    deferred_count_ = count;
  }
  /// Puts the deferred bytes now.
  void put_deferred() {
    std::size_t count = deferred_count_;
    deferred_count_ = 0;
    put_now(deferred_, count);
  }

  /// Writes a NUL-terminated text; nothing once the stream is in error.
  void write(const char* text);
  /// Writes `size` bytes as they stand, without the text-mode rule or the code page.
  void write_bytes(const char* bytes, std::size_t size);

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  bool open_mode(const char* name, const char* mode);
  void store(char c) {
    if (pos_ == kBufferSize) flush();
    buffer_[pos_++] = c;
  }
  void flush();

  void start_afresh();  // the state of a stream just opened
  void put_now(const char* bytes, std::size_t count);

  std::FILE* file_ = nullptr;
  std::size_t pos_ = 0;
  bool bad_ = false;
  const char* deferred_ = nullptr;  // bytes put later, not yet in the buffer
  std::size_t deferred_count_ = 0;
  DiskSync* disk_sync_ = nullptr;
  long long written_ = 0;  // bytes written to the file
  char buffer_[kBufferSize];
};

#ifdef ZORVEN_TEST_HOOKS
// Failure injection for the tests: after `bytes` more bytes have been read from
// (written to) files, every further read (write) fails as a system error would.
// A negative value turns the hook off.
void fail_reads_after(long bytes);
void fail_writes_after(long bytes);
// Raises `signal` once `bytes` bytes in all have been written to files, as a user's
// kill would arrive in the middle of a write. A negative value turns the hook off.
void raise_after_writes(long bytes, int signal);
#endif

#endif  // ZORVEN_TEXTSTREAM_H_
