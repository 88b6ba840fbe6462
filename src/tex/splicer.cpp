/*
 * Writes inserted text and deferred spans, checking for errors here because pass_to() checks none.
 */
#include "tex/splicer.h"

#include "messages.h"

void Splicer::insert(const char* text, std::size_t count) {
  if (!out_) return;
  out_->put_bytes(text, count);
  if (out_->bad()) fail_write();
}

void Splicer::flush() {
  if (!out_) return;
  out_->put_deferred();
  if (out_->bad()) fail_write();
}
