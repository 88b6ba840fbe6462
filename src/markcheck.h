// Checking a marked book with TeX (-v): every mark that TeX cannot take is taken back.
//
// The book is built in a private tree (buildtree.h) by its engine (texbuild.h):
//   1. once unmarked, before anything is marked; its errors (file, line, message)
//      are the baseline. A book that gives no output so ends the run.
//   2. then marked, each mark carrying an identity (low.h) that a \protected macro
//      defined on the engine's command line writes to the log when TeX executes it,
//      the author's marking command itself untouched. Every build starts from the
//      auxiliary files of the unmarked one.
//   3. In each round the marks on a line where an error that the baseline lacks was
//      reported are taken back (a fatal end counts as an error on its line; an
//      error with no mark on its line takes back those of the nearest line above
//      that has any; one in a file without marks, such as the contents that TeX
//      wrote, takes back the mark that TeX executed last before it). A round without such errors takes back every mark TeX never
//      executed: it was printed, swallowed or skipped. The lines of the baseline's
//      own errors count for nothing: their marks are left alone. The rounds end
//      with one that takes nothing back, at most 8; a book that still breaks then
//      ends the run, as do one that breaks where nothing can be taken back and a
//      build in which TeX executed no mark at all (not the book's engine). A book
//      without marks is not built again.
// The marked files are then written, byte for byte as m writes them but for the
// marks taken back, each replaced whole (replacement.h), and the report
// LWNAME.check lists what was taken back: `FILE:LINE: FORM: REASON`, by file and line.
// Every failure ends the run with its message and leaves the author's files as
// they were; the tree is removed in every case.
#ifndef ZORVEN_MARKCHECK_H_
#define ZORVEN_MARKCHECK_H_

#include <memory>
#include <string>
#include <vector>

#include "low.h"

class MarkCheck {
 public:
  /// For the marking of `tex_files` (as given) with the list `lw_name`; `engine` is
  /// the -v value ("" for the root's own).
  MarkCheck(std::string lw_name, const std::vector<std::string>& tex_files, std::string engine,
            bool grouped_marks);
  ~MarkCheck();

  /// Finds the book's root and engine, makes the tree and builds the book unmarked.
  /// Ends the run when any of it fails.
  void build_unmarked();
  /// Where m records its marks (a MarkRecord whose destination lies in the tree).
  MarkRecord& record() { return record_; }
  /// The rounds, then the marked files and the report. Ends the run on a failure.
  void check_and_write();

 private:
  struct State;
  void write_results();
  std::string lw_name_;
  std::vector<std::string> tex_files_;
  std::string engine_;
  bool grouped_marks_;
  MarkRecord record_;
  std::unique_ptr<State> state_;
};

#endif  // ZORVEN_MARKCHECK_H_
