// The splicer: copies the input of a reading to its output and lets the reader
// insert text between the input's bytes.
//
// The input's bytes come from the lexer's window of the input buffer. The splicer
// holds the point up to which they are handed on; pass_to() hands on the bytes
// from there up to a later point of the same window (in spans, put later, so that
// copying costs nothing per token), and insert() then writes text at that point.
// A reader therefore says only "insert this here" and keeps no count of what is
// copied. The lexer passes the rest of its window on before the window moves
// (flush()) and says where the next window begins (restart()).
//
// Without an output (building a list) every call does nothing.
#ifndef ZORVEN_TEX_SPLICER_H_
#define ZORVEN_TEX_SPLICER_H_

#include <cstddef>

#include "textstream.h"

class Splicer {
 public:
  /// Copies to `out` when given; it must outlive the splicer.
  explicit Splicer(OutFile* out) : out_(out) {}
  Splicer(const Splicer&) = delete;
  Splicer& operator=(const Splicer&) = delete;

  OutFile* out() const { return out_; }

  /// Hands on the input's bytes up to `to`, which lies at or after the point passed
  /// in the current window. Null, the lexer's place once the input has ended (when
  /// every byte is handed on), hands on nothing.
  void pass_to(const char* to) {
    if (!out_ || !to || to == passed_) return;
    out_->put_later(passed_, static_cast<std::size_t>(to - passed_));
    passed_ = to;
  }
  /// Writes `count` bytes at the point passed. Ends the run with "Can't write to
  /// output file." when the output is in error.
  void insert(const char* text, std::size_t count);

  /// Puts what is handed on now, before the window's bytes move. Ends the run with
  /// "Can't write to output file." when the output is in error.
  void flush();
  /// The next window begins at `from`: nothing of it is handed on yet.
  void restart(const char* from) { passed_ = from; }

 private:
  OutFile* out_;
  const char* passed_ = nullptr;
};

#endif  // ZORVEN_TEX_SPLICER_H_
