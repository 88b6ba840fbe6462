#include "buildtree.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Subdirectories of the book deeper than this, or more than this many, get no
// directory in the output tree: TeX writes there only for \include'd chapters.
constexpr int kDeepestOutputDirectory = 3;
constexpr int kMostOutputDirectories = 2000;

std::string tree_at_exit;  // the tree to remove when the run ends early

void remove_tree_at_exit() {
  if (tree_at_exit.empty()) return;
  std::error_code ignored;
  fs::remove_all(tree_at_exit, ignored);
  tree_at_exit.clear();
}

// The book's subdirectories, made again under `out`, up to the limits above.
void make_output_directories(const fs::path& book, const fs::path& out) {
  std::error_code error;
  int made = 0;
  fs::recursive_directory_iterator entries(book, fs::directory_options::none, error);
  for (; !error && entries != fs::recursive_directory_iterator(); entries.increment(error)) {
    if (entries.depth() >= kDeepestOutputDirectory) {
      entries.disable_recursion_pending();
      continue;
    }
    if (!entries->is_directory(error) || entries->is_symlink(error)) continue;
    if (entries->path().filename().string().front() == '.' || ++made > kMostOutputDirectories) {
      entries.disable_recursion_pending();
      continue;
    }
    fs::create_directories(out / fs::relative(entries->path(), book, error), error);
  }
}

}  // namespace

bool BuildTree::create(const std::string& book_directory) {
  std::error_code error;
  const std::string directory = book_directory.empty() ? "." : book_directory;
  source_ = fs::absolute(directory, error).lexically_normal().string();
  if (error) return false;
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/zorven-check-XXXXXX";
  if (!::mkdtemp(pattern.data())) return false;
  root_ = fs::absolute(pattern, error).lexically_normal().string();  // TeX runs elsewhere
  if (error) root_ = pattern;
  if (tree_at_exit.empty()) std::atexit(remove_tree_at_exit);
  tree_at_exit = root_;
  if (!fs::create_directory(out(), error) || !mirror(source_, book())) return false;
  make_output_directories(source_, out());
  return true;
}

// `to` becomes a directory of links to the entries of `from`.
bool BuildTree::mirror(const std::string& from, const std::string& to) {
  std::error_code error;
  fs::create_directory(to, error);
  if (error) return false;
  fs::directory_iterator entries(from, error);
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    std::error_code link_error;
    fs::create_symlink(entries->path(), fs::path(to) / entries->path().filename(), link_error);
    if (link_error) return false;
  }
  return !error;
}

// The link at `relative` (a directory of the book) becomes a real directory of links.
bool BuildTree::make_real_directory(const std::string& relative) {
  const fs::path in_tree = fs::path(book()) / relative;
  std::error_code error;
  if (!fs::is_symlink(fs::symlink_status(in_tree, error))) return fs::is_directory(in_tree, error);
  fs::remove(in_tree, error);
  return !error && mirror((fs::path(source_) / relative).string(), in_tree.string());
}

bool BuildTree::place(const std::string& relative, const std::string& bytes) {
  const fs::path path = fs::path(relative).lexically_normal();
  fs::path directory;
  for (auto part = path.begin(); part != path.end(); ++part) {
    if (*part == "..") return false;
    if (std::next(part) == path.end()) break;
    directory /= *part;
    if (!make_real_directory(directory.string())) return false;
  }
  const fs::path in_tree = fs::path(book()) / path;
  std::error_code error;
  fs::remove(in_tree, error);
  std::ofstream file(in_tree, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  return static_cast<bool>(file);
}

bool BuildTree::keep_output() {
  std::error_code error;
  const fs::path kept = fs::path(root_) / "kept";
  fs::remove_all(kept, error);
  fs::copy(out(), kept, fs::copy_options::recursive, error);
  if (error) return false;
  // What every build writes anew is not kept: it may be large, and is never read.
  for (const fs::directory_entry& entry : fs::directory_iterator(kept, error)) {
    const fs::path extension = entry.path().extension();
    std::error_code ignored;
    if (extension == ".pdf" || extension == ".dvi" || extension == ".xdv" || extension == ".log")
      fs::remove(entry.path(), ignored);
  }
  return !error;
}

bool BuildTree::restore_output() {
  std::error_code error;
  fs::remove_all(out(), error);
  if (error) return false;
  fs::copy(fs::path(root_) / "kept", out(), fs::copy_options::recursive, error);
  return !error;
}

void BuildTree::remove() {
  if (root_.empty()) return;
  std::error_code ignored;
  fs::remove_all(root_, ignored);
  if (tree_at_exit == root_) tree_at_exit.clear();
  root_.clear();
}
