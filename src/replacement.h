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
//     renames it over the target, with SIGINT, SIGTERM and SIGHUP held;
//   - a copy of the old file kept by keep_old_as() is itself such a temporary
//     file, complete and on disk before the target is renamed, and takes the
//     backup's place in the same step as the target takes its own;
//   - commit_together() puts several files in place so: none is renamed before
//     all of them (and their backups) are complete and on disk, and all the
//     renames happen with the signals held, so a signal cannot come between them;
//   - a run that ends before the rename, by a failure or by SIGINT, SIGTERM or
//     SIGHUP, removes the temporary files. From the first replacement on, those
//     signals end the run with kInterruptedMessage and exit status 1.
// A named file is replaced where its symbolic links lead, so the links stay; a
// backup replaces the name itself. At most four temporary files are under way at a
// time (the list, the seen file and a backup of each).
#ifndef ZORVEN_REPLACEMENT_H_
#define ZORVEN_REPLACEMENT_H_

#include <sys/types.h>

#include <initializer_list>
#include <memory>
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
  /// Makes a copy of the file being replaced, with its bytes, mode, owner and group,
  /// complete and on disk, that takes the place of `backup` when the new file takes
  /// the target's (commit); true at once when there is no old file. False when the
  /// copy cannot be made; the earlier backup then stays.
  bool keep_old_as(const char* backup);
  /// Puts the new file in the target's place, and its backup in the backup's
  /// (finishing it first). False when that fails; the temporary files are then
  /// removed and the target and the backup left as they were.
  bool commit();
  /// Removes the temporary files; the target and the backup stay as they were.
  void abandon();

 private:
  friend Replacement* commit_together(std::initializer_list<Replacement*> files);

  void take_attributes(uid_t owner, gid_t group, mode_t mode);
  bool rename_in_place();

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
  std::unique_ptr<Replacement> backup_;  // the copy of the old file, when kept
};

/// Commits every one of `files` (each begun, none committed yet): all are finished
/// (complete and on disk) before any is renamed, then the backups and the files are
/// renamed one after another with the signals held, so that a signal of the user
/// leaves either none or all of them in place. Returns null when all are in place;
/// else the first that failed. When one fails to finish, every temporary file is
/// removed and every target stays as it was; a rename, which hardly ever fails
/// once the files are written beside their targets, leaves those renamed before it
/// in place and removes the rest.
Replacement* commit_together(std::initializer_list<Replacement*> files);

#ifdef ZORVEN_TEST_HOOKS
/// The test binary raises `signal` just before the `count`-th rename of the run
/// (1 for the first), as a user's kill would come between two renames.
void raise_before_rename(long count, int signal);
#endif

#endif  // ZORVEN_REPLACEMENT_H_
