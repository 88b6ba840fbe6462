// Files replaced whole or not at all.
//
// Every file the tool writes goes through a Replacement. The new contents go to a
// temporary file beside the target; only once they are all written does that file
// take the target's place, so the target is at every moment either the old file
// or the whole new one:
//   - the temporary file is made in the target's directory under an unpredictable
//     name (the target's name, ".zorven-tmp" and six random characters), with
//     exclusive creation and mode 0600: no one else can read it or have made it in
//     advance, and stale ones of an earlier crash are passed by;
//   - the file is synced to disk in the background as it is written; finish() gives
//     it its mode, owner and group and flushes the rest to disk; commit() then
//     renames it over the target;
//   - a run that ends before the rename, by a failure or by SIGINT, SIGTERM or
//     SIGHUP, removes the temporary file. From the first replacement on, those
//     signals end the run with kInterruptedMessage and exit status 1.
// A named file is replaced where its symbolic links lead, so the links stay; a
// backup replaces the name itself. At most three replacements are under way at a
// time (the list, its backup and the seen file).
#ifndef ZORVEN_REPLACEMENT_H_
#define ZORVEN_REPLACEMENT_H_

#include <sys/types.h>

#include <string>

#include "disksync.h"
#include "textstream.h"

/// The file that `name` leads to once symbolic links are followed (`name` itself
/// when it is no link).
std::string link_target(const char* name);

class Replacement {
 public:
  enum Kind {
    kNamedFile,  // a file the user named: links followed, a read-only file refused
    kBackup,     // a copy the tool keeps: the name itself is replaced
  };

  explicit Replacement(Kind kind = kNamedFile) : kind_(kind) {}
  ~Replacement() { abandon(); }
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  /// Starts replacing `name`: true when the temporary file is open for writing.
  /// False when an existing named file is no regular file or may not be written
  /// (no write permission, or none of its write bits set), or when no file can be
  /// made beside it. The new file gets the old one's mode, owner and group, or for a
  /// new name mode 0666 less the umask.
  bool begin(const char* name);
  /// Where the new contents go.
  OutFile& out() { return out_; }

  /// The new file gets the permission bits (0777) of the file `path`, when it can
  /// be looked at.
  void mode_from(const char* path);

  /// Writes what is left, sets mode, owner and group (the group alone when the owner
  /// cannot be set; without the group's bits when neither can) and flushes the file
  /// to disk. False when any write failed; the temporary file is then removed.
  bool finish();
  /// Keeps a copy of the file being replaced as `backup`, with its bytes, mode,
  /// owner and group, itself replaced whole; true at once when there is no old file.
  /// False when the copy cannot be made; the earlier backup then stays.
  bool keep_old_as(const char* backup);
  /// Puts the new file in the target's place (finishing it first). False when that
  /// fails; the temporary file is then removed and the target left as it was.
  bool commit();
  /// Removes the temporary file; the target stays as it was.
  void abandon();

 private:
  void take_attributes(uid_t owner, gid_t group, mode_t mode);

  Kind kind_;
  std::string target_;
  std::string temporary_;
  OutFile out_;
  DiskSync disk_sync_;  // syncs the temporary file as it is written
  int fd_ = -1;
  int slot_ = -1;       // where the temporary file is registered for removal
  bool existed_ = false;
  bool finished_ = false;
  bool set_owner_ = false;
  uid_t owner_ = 0;
  gid_t group_ = 0;
  mode_t mode_ = 0600;
};

#endif  // ZORVEN_REPLACEMENT_H_
