/*
 * Looks the file up once, at construction; comparisons use that snapshot, so a file made or moved
 * since goes unnoticed.
 */
#include "samefile.h"

#include <sys/stat.h>

#include <filesystem>

#include "replacement.h"

FileIdentity::FileIdentity(const char* name) : name_(name) {
  const std::string target = link_target(name);
  struct stat status;
  if (::stat(target.c_str(), &status) != 0) {
    const std::filesystem::path path(target);
    leaf_ = path.filename().string();
    const std::string directory = path.parent_path().string();
    // A bare name such as `new.lw` has an empty parent path.
    if (::stat(directory.empty() ? "." : directory.c_str(), &status) != 0) return;
  }
  located_ = true;
  device_ = status.st_dev;
  inode_ = status.st_ino;
}

bool FileIdentity::is(const FileIdentity& other) const {
  if (name_.isEqual(other.name_)) return true;
  // The leaf keeps a missing `d/x` apart from `d` itself, whose inode both hold.
  return located_ && other.located_ && device_ == other.device_ && inode_ == other.inode_ &&
         leaf_ == other.leaf_;
}
