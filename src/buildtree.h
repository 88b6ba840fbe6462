// The private tree in which a book is built for checking.
//
// The tree is a directory made by mkdtemp (under TMPDIR, else /tmp, mode 0700)
// holding:
//   book/   the book's directory mirrored by symbolic links to its entries; a file
//           put in its place with place() is a regular file of the tree, and the
//           directories on its way become real directories mirrored the same way;
//   out/    TeX's output directory, with the book's subdirectories (so that the
//           .aux of an included chapter can be written);
//   kept/   the output of the first build but its PDF (DVI, XDV) and log, put back
//           before every later one.
// Nothing is ever written through a link: the author's files are only read. The
// tree is removed when the BuildTree ends and when the run ends in any other way
// (at exit; a signal ends the build, after which the caller ends the run).
#ifndef ZORVEN_BUILDTREE_H_
#define ZORVEN_BUILDTREE_H_

#include <string>

class BuildTree {
 public:
  BuildTree() = default;
  ~BuildTree() { remove(); }
  BuildTree(const BuildTree&) = delete;
  BuildTree& operator=(const BuildTree&) = delete;

  /// Makes the tree for the book in `book_directory`; false when it cannot be made.
  bool create(const std::string& book_directory);
  /// Where the book is mirrored (TeX runs there) and where TeX writes: absolute paths.
  std::string book() const { return root_ + "/book"; }
  std::string out() const { return root_ + "/out"; }

  /// A path for a private file of the tree, outside what TeX sees.
  std::string scratch(const std::string& name) const { return root_ + "/" + name; }

  /// Puts a regular file holding `bytes` at `relative` (a path inside the book's
  /// directory, no "..") in place of its link; false when it cannot be written.
  bool place(const std::string& relative, const std::string& bytes);

  /// Keeps what TeX wrote so far but the PDF (DVI, XDV) and the log;
  /// restore_output() puts exactly that back.
  bool keep_output();
  bool restore_output();

  /// Removes the tree now.
  void remove();

 private:
  bool mirror(const std::string& from, const std::string& to);
  bool make_real_directory(const std::string& relative);

  std::string root_;
  std::string source_;
};

#endif  // ZORVEN_BUILDTREE_H_
