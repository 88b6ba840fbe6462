#include "replacement.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "messages.h"

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Temporary files still to be removed when the run ends early

namespace {

constexpr int kSlots = 4;  // the list, the seen file and a backup of each
const char* volatile pending[kSlots] = {};

void remove_pending() {
  for (const char* volatile& slot : pending) {
    if (const char* path = slot) ::unlink(path);
    slot = nullptr;
  }
}

extern "C" void on_signal(int) {
  remove_pending();
  if (::write(STDERR_FILENO, kInterruptedMessage, std::strlen(kInterruptedMessage)) < 0) {
  }
  ::_exit(kExitError);
}

// The three signals by which a user ends a run, blocked while a temporary file is
// made or renamed, so that the registry never names a file that is not ours.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

 private:
  sigset_t before_;
};

void watch_for_early_end() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(remove_pending);
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, signal);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

#ifdef ZORVEN_TEST_HOOKS
long renames_before_raise = -1;
int rename_signal = 0;

// Counts the renames off the hook's budget; raises the signal before the one it names.
void before_rename() {
  if (renames_before_raise < 0 || --renames_before_raise > 0) return;
  renames_before_raise = -1;
  std::raise(rename_signal);
}
#else
void before_rename() {}
#endif

int register_pending(const char* path) {
  for (int slot = 0; slot < kSlots; ++slot) {
    if (!pending[slot]) {
      pending[slot] = path;
      return slot;
    }
  }
  return -1;
}

mode_t umask_now() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// An existing file that the author has made read-only is never replaced, even where
// the directory would let a rename do it.
bool may_write(const char* path, const struct stat& status) {
  return (status.st_mode & 0222) != 0 && ::access(path, W_OK) == 0;
}

}  // namespace

std::string link_target(const char* name) {
  fs::path target(name);
  std::error_code error;
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(target, error)); ++hops) {
    fs::path next = fs::read_symlink(target, error);
    if (error) break;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target.string();
}

// ---------------------------------------------------------------------------
// Replacement

bool Replacement::begin(const char* name) {
  abandon();
  target_ = kind_ == kNamedFile ? link_target(name) : std::string(name);
  struct stat status;
  int looked = kind_ == kNamedFile ? ::stat(target_.c_str(), &status) : ::lstat(target_.c_str(), &status);
  existed_ = looked == 0;
  if (!existed_ && errno != ENOENT) return false;
  if (!existed_) {
    set_owner_ = false;
    mode_ = 0666 & ~umask_now();
  } else if (kind_ == kBackup) {
    if (S_ISDIR(status.st_mode)) return false;
  } else {
    if (!S_ISREG(status.st_mode) || !may_write(target_.c_str(), status)) return false;
    take_attributes(status.st_uid, status.st_gid, status.st_mode & 07777);
  }
  temporary_ = target_ + ".zorven-tmpXXXXXX";
  {
    SignalsHeld held;
    watch_for_early_end();
    fd_ = ::mkstemp(temporary_.data());
    if (fd_ < 0) return false;
    slot_ = register_pending(temporary_.c_str());
  }
  finished_ = false;
  if (!out_.adopt(fd_)) {
    fd_ = -1;
    abandon();
    return false;
  }
  disk_sync_.watch(fd_);
  out_.sync_as_written(&disk_sync_);
  return true;
}

void Replacement::take_attributes(uid_t owner, gid_t group, mode_t mode) {
  set_owner_ = true;
  owner_ = owner;
  group_ = group;
  mode_ = mode;
}

void Replacement::mode_from(const char* path) {
  struct stat status;
  if (::stat(path, &status) == 0) mode_ = status.st_mode & 0777;
}

bool Replacement::finish() {
  if (finished_) return true;
  if (fd_ < 0) return false;
  bool written = out_.drain();
  written = disk_sync_.stop() && written;
  mode_t mode = mode_;
  if (written && set_owner_ && ::fchown(fd_, owner_, group_) != 0 &&
      ::fchown(fd_, static_cast<uid_t>(-1), group_) != 0)
    mode &= ~static_cast<mode_t>(070);  // the group would be another one than the old file's
  written = written && ::fchmod(fd_, mode) == 0 && ::fsync(fd_) == 0;
  written = out_.close() && written;
  fd_ = -1;
  if (!written) {
    abandon();
    return false;
  }
  finished_ = true;
  return true;
}

bool Replacement::keep_old_as(const char* backup) {
  if (!existed_) return true;
  int old = ::open(target_.c_str(), O_RDONLY);
  if (old < 0) return false;
  struct stat status;
  auto copy = std::make_unique<Replacement>(kBackup);
  bool copied = ::fstat(old, &status) == 0 && copy->begin(backup);
  if (copied) {
    copy->take_attributes(status.st_uid, status.st_gid, status.st_mode & 07777);
    std::vector<char> block(64 * 1024);
    ssize_t got;
    while ((got = ::read(old, block.data(), block.size())) > 0)
      copy->out().write_bytes(block.data(), static_cast<std::size_t>(got));
    copied = got == 0 && copy->finish();
  }
  ::close(old);
  if (copied) backup_ = std::move(copy);
  return copied;
}

bool Replacement::commit() { return commit_together({this}) == nullptr; }

// The caller holds the signals. The temporary file is no longer ours to remove once
// it has the target's name, so it leaves the registry in the same step.
bool Replacement::rename_in_place() {
  before_rename();
  bool renamed = std::rename(temporary_.c_str(), target_.c_str()) == 0;
  if (!renamed) ::unlink(temporary_.c_str());
  if (slot_ >= 0) pending[slot_] = nullptr;
  slot_ = -1;
  finished_ = false;
  return renamed;
}

Replacement* commit_together(std::initializer_list<Replacement*> files) {
  for (Replacement* file : files) {
    if (file->finish()) continue;
    for (Replacement* other : files) other->abandon();
    return file;
  }
  SignalsHeld held;
  Replacement* failed = nullptr;
  for (Replacement* file : files) {
    if (!failed && file->backup_ && !file->backup_->rename_in_place()) failed = file;
    file->backup_.reset();
  }
  for (Replacement* file : files) {
    if (!failed && !file->rename_in_place()) failed = file;
    if (failed) file->abandon();
  }
  return failed;
}

void Replacement::abandon() {
  backup_.reset();
  disk_sync_.stop();
  if (fd_ >= 0) out_.close();
  fd_ = -1;
  finished_ = false;
  if (slot_ < 0) return;
  SignalsHeld held;
  ::unlink(temporary_.c_str());
  pending[slot_] = nullptr;
  slot_ = -1;
}

#ifdef ZORVEN_TEST_HOOKS
void raise_before_rename(long count, int signal) {
  renames_before_raise = count;
  rename_signal = signal;
}
#endif
