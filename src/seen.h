// The seen file: the record, kept with -k, of every word the list has held, so
// that `a -k` adds no word the author has deleted from the list.
//
// It lies beside the LW file, named like it (after its default extension) with
// ".seen" added, in the LW file's layout with keys only (in UTF-8 under -u), and
// is replaced whole like the list, together with it, the one it replaces kept as
// NAME.seen~. `b -k` writes the list's keys into it; `a -k` reads it after the list,
// adds a word of the TeX files only when neither the list nor the seen file holds
// an equal key (by the active comparison), and writes it back with every key of the
// new list added. Without -k nothing of it applies.
#ifndef ZORVEN_SEEN_H_
#define ZORVEN_SEEN_H_

#include <cstdint>
#include <string>

#include "bsortarr.h"
#include "replacement.h"

/// Nonzero: b and a keep the seen file (switch -k). The driver sets it from the run's
/// context (runcontext.h) for the guard of the run's files, which reads it.
extern std::uint8_t keep_seen;

/// The seen file's name for the LW file `lw` (named with its default extension).
std::string seen_name(const char* lw);

class SeenWords : public AddFilter {
 public:
  SeenWords();
  ~SeenWords() override;
  SeenWords(const SeenWords&) = delete;
  SeenWords& operator=(const SeenWords&) = delete;

  /// Reads the seen file of the LW file `lw` when there is one, with the message
  /// "Reading words seen before from file NAME"; none: nothing has been seen.
  /// Ends the run with "Can't open file NAME for reading." when it cannot be opened.
  void read(const CString& lw);
  /// True for a word seen before; each such word is counted once.
  bool refuses(const Entry& word) override;
  /// The same for many words in ascending order, by one walk along the seen words.
  void refuse_ascending(const char* const* words, std::size_t count, bool* refused) override;
  /// "Not added again: N words deleted from the list before." ("1 word" for one),
  /// when N is not 0.
  void report_refused();
  /// Opens the replacement of the seen file of the LW file `lw` (named as typed),
  /// before the list is written, so that a seen file that cannot be written stops
  /// the run while the list is still as it was: "Can't open file NAME for writing."
  void prepare(const CString& lw);
  /// Adds every key of `list` and writes the prepared seen file, with the message
  /// "Writing words seen to file NAME", keeping the old one as NAME~; then puts it
  /// and `list_file`, the list written whole into its replacement (writeto), in
  /// their places together: an interrupted run leaves both old or both new. Ends the
  /// run with "Can't close file NAME" (or "Can't close LW file NAME" for the list,
  /// named `list_name`) or "Can't write backup file NAME~" when it cannot.
  void write(const ListOfWords& list, Replacement& list_file, const CString& list_name);

 private:
  ListOfWords& seen_;     // keys only, in order
  ListOfWords& refused_;  // the distinct words held back
  Replacement file_;
  std::string name_;
};

#endif  // ZORVEN_SEEN_H_
