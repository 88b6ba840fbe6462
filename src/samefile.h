// Whether two file names name one file, as every check of a run's files decides it.
//
// Two names are one file when they are equal under the active comparison (as the
// tool compares names, so that a file system that ignores letter case is no way
// round the check), or when they lead, links followed, to one device and inode; a
// file not made yet is located by its name in the directory that would hold it.
#ifndef ZORVEN_SAMEFILE_H_
#define ZORVEN_SAMEFILE_H_

#include <sys/types.h>

#include <string>

#include "class.h"

class FileIdentity {
 public:
  /// Locates the file `name` now; a file that cannot be located is told apart from
  /// another by its name alone.
  explicit FileIdentity(const char* name);

  /// True when this file and `other` are one file.
  bool is(const FileIdentity& other) const;
  const CString& name() const { return name_; }

 private:
  CString name_;
  bool located_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::string leaf_;  // for a file not made yet: its name in the directory located
};

/// True when the names `a` and `b` are one file.
inline bool same_file(const char* a, const char* b) {
  return FileIdentity(a).is(FileIdentity(b));
}

#endif  // ZORVEN_SAMEFILE_H_
