// The marked copy of a TeX file under m -d while the choice of its marks waits for
// the whole book (occurrences.h): the file is read once into a scratch copy where
// each mark of plain m stands as one sentinel byte, with the mark's entry and the
// occurrence it was noted as kept beside; once the choice is made, the copy goes
// to the marked file with the chosen marks written in place of their sentinels and
// the other sentinels dropped.
//
// The sentinel is the byte 26, which the text-mode rules let through from no file
// (textstream.h); a copy that holds other sentinels than the marks' is not used. A
// mark that stands in a group of its own ("{\index{x}}") takes its braces with it.
// The drafts of a run lie one behind the other in one unnamed temporary file, in
// memory where the system allows it, gone with the run however it ends.
#ifndef ZORVEN_MARKDRAFT_H_
#define ZORVEN_MARKDRAFT_H_

#include <cstddef>
#include <cstdio>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "textstream.h"

class Entry;
class OccurrenceChoice;

/// The temporary file of the drafts. Ends the run with "Can't open output file" when
/// it cannot be made, and with "Can't read from input file." when it cannot be read.
class ScratchFile {
 public:
  ScratchFile();
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  std::FILE* file() const { return file_; }
  /// Its size in bytes, as far as it is written.
  long size();

  /// The bytes from `start` to `end` of the scratch file, readable while the view
  /// lasts. Ends the run with "Can't read from input file." when they cannot be read.
  class View {
   public:
    View(std::FILE* file, long start, long end);
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;
    const char* bytes() const { return bytes_; }
    std::size_t size() const { return size_; }

   private:
    void* mapped_ = nullptr;
    std::size_t mapped_size_ = 0;
    const char* bytes_ = "";
    std::size_t size_ = 0;
  };

 private:
  std::FILE* file_;
};

class MarkDraft {
 public:
  /// Keeps the marks of `write_mark` as sentinels, at the end of `scratch`,
  /// where no other draft may be written until this one is finished. Ends the run
  /// with "Can't open output file" when it cannot be written.
  MarkDraft(void (*write_mark)(OutFile& out, const Entry& entry), ScratchFile& scratch);
  MarkDraft(const MarkDraft&) = delete;
  MarkDraft& operator=(const MarkDraft&) = delete;

  /// Where the reading copies the file to.
  OutFile& out() { return out_; }
  /// Around the placing of the mark of the noted occurrence `ordinal`, of `entry`,
  /// which stands in a title when `in_title`. A mark that is not written while it
  /// is placed waits: the reading writes it later, behind the title or the
  /// hyphenated compound its word stands in (or never, behind an index command of
  /// the author's).
  void placing(std::size_t ordinal, const Entry& entry, bool in_title);
  void placed();
  /// Writes the sentinel of a mark of `entry`, tagged with the occurrence that
  /// placed it: the one being placed, else the last of the entry's that wait.
  void write(OutFile& out, const Entry& entry);

  /// Ends the copy. Ends the run with "Can't write to output file." when the
  /// scratch copy cannot be written.
  void finish();
  /// Copies the draft to `to` with the marks of the occurrences that `choice` chose;
  /// `group_marks` when each mark stands in braces of its own. False, writing
  /// nothing, when the copy holds sentinels of its own. Ends the run with "Can't read
  /// from input file." when the scratch copy cannot be read.
  bool copy_chosen(OutFile& to, const OccurrenceChoice& choice, bool group_marks);

 private:
  static constexpr std::size_t kUntagged = static_cast<std::size_t>(-1);

  static constexpr char kSentinel = 26;

  void (*write_mark_)(OutFile& out, const Entry& entry);
  ScratchFile& scratch_;
  long start_;    // where the draft begins in the scratch file
  long end_ = 0;  // where it ends, once finished
  OutFile out_;
  struct Mark {
    const Entry* entry;
    std::size_t ordinal;  // of its occurrence, or kUntagged
  };
  std::deque<Mark> marks_;  // each mark written, in its order
  bool placing_ = false;
  const Entry* current_entry_ = nullptr;  // the entry being placed
  std::size_t current_ = kUntagged;       // its occurrence
  bool current_in_title_ = false;
  bool current_written_ = false;
  // The occurrences of each entry whose marks wait, in their order; a title's is
  // the first of the entry's in it, as a title marks each entry once.
  struct Waiting {
    std::size_t ordinal;
    bool in_title;
  };
  std::unordered_map<const Entry*, std::vector<Waiting>> waiting_;
};

/// The drafts of a book's files, in the order of the files, each with the ordinal
/// of its first mark: a file whose draft cannot be used is read again from there.
struct MarkDrafts {
  struct OfFile {
    std::unique_ptr<MarkDraft> draft;
    std::size_t first_mark;  // the ordinal of its first mark noted
  };
  std::vector<OfFile> files;
  std::size_t next = 0;  // the next file to mark
  ScratchFile scratch;
};

#endif  // ZORVEN_MARKDRAFT_H_
