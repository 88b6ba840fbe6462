// What a build's log says: the errors of -file-line-error, the fatal ends, and the
// identities of the marks executed; and the private tree the builds run in.
#include "texbuild.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "buildtree.h"
#include "run_zorven.h"

namespace fs = std::filesystem;

namespace {

// Each object owns one directory under the system's temporary path: the constructor makes it and
// the destructor removes it with all it holds, so a test leaves nothing behind even when an ASSERT
// returns early.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "zorven-build-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's of the buffer itself, so it needs the writable
    // data(), and only afterwards does pattern hold the real path.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    dir_ = pattern;
  }
  ~Scratch() { fs::remove_all(dir_); }
  const fs::path& dir() const { return dir_; }
  // The name may hold directories, as in "ch/one.tex"; they are made first because an ofstream
  // creates none. Binary mode keeps the CR LF of a log as given, and the temporary stream closes
  // at the end of the statement, so the bytes can be read at once.
  void write(const std::string& name, const std::string& bytes) const {
    fs::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

 private:
  fs::path dir_;
};

TEST(TexBuild, ReadsTheLog) {
  struct Case {
    const char* name;
    std::string log;
    bool pdf;
    std::vector<TexError> errors;
    // Compared as a set: the log has 17 before 3, the case lists 3 before 17. The 9 is left out
    // because other text precedes its marker on the line.
    std::vector<unsigned long> seen;
    // Errors alone are not fatal: the first case has two of them and a PDF, and expects false.
    bool fatal;
  };
  const std::vector<Case> cases = {
      {"errors with their files and lines, \"./\" dropped",
       "This is pdfTeX\n(./book.tex\n./book.tex:12: Undefined control sequence.\nl.12 \\foo\n"
       "./ch/one.tex:3: Missing $ inserted.\n",
       true,
       {{"book.tex", 12, "Undefined control sequence."}, {"ch/one.tex", 3, "Missing $ inserted."}},
       {},
       false},
      {"the identities of the marks executed, each on its own line",
       "ZORVEN-seen:17\r\nZORVEN-seen:3\ntext ZORVEN-seen:9\n", true, {}, {3, 17}, false},
      {"lines that look like errors but are not",
       "LaTeX Warning: Reference `x' on page 1 undefined on input line 5.\n"
       "Chapter 1:12: no file\nOverfull \\hbox (1.0pt too wide) in paragraph at lines 3--4\n",
       true, {}, {}, false},
      {"an error without a file", "! Emergency stop.\n<*> book.tex\n", false,
       {{"", 0, "Emergency stop."}}, {}, true},
      {"capacity exceeded is fatal though a PDF was written",
       "./a.tex:7: TeX capacity exceeded, sorry [main memory size=5000000].\n", true,
       {{"a.tex", 7, "TeX capacity exceeded, sorry [main memory size=5000000]."}}, {}, true},
      {"no PDF is fatal", "(./book.tex)\n", false, {}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, or the job.pdf of one case would still be there for the next
    // that expects none.
    Scratch scratch;
    scratch.write("job.log", c.log);
    if (c.pdf) scratch.write("job.pdf", "%PDF");
    TexBuild build;
    build.output_directory = scratch.dir().string();
    build.jobname = "job";
    const BuildReport report = read_build(build);
    EXPECT_EQ(report.errors, c.errors);
    EXPECT_EQ(report.seen, std::set<unsigned long>(c.seen.begin(), c.seen.end()));
    EXPECT_EQ(report.fatal, c.fatal);
    EXPECT_EQ(report.output_made, c.pdf);
  }
}

// The mark that TeX executed last before an error is the one a check suspects first.
TEST(TexBuild, AnErrorCarriesTheMarkExecutedLastBeforeIt) {
  Scratch scratch;
  // The latest mark counts, not the highest: "Late." follows 4 and 7 and gets 7, "Last." follows 2
  // and gets 2. "Early." has no mark before it and gets 0.
  scratch.write("job.log", "./a.tex:1: Early.\nZORVEN-seen:4\nZORVEN-seen:7\n./a.tex:9: Late.\n"
                           "ZORVEN-seen:2\n! Last.\n");
  scratch.write("job.pdf", "%PDF");
  TexBuild build;
  build.output_directory = scratch.dir().string();
  build.jobname = "job";
  const BuildReport report = read_build(build);
  ASSERT_EQ(report.errors.size(), 3u);
  EXPECT_EQ(report.errors[0].last_seen, 0u);
  EXPECT_EQ(report.errors[1].last_seen, 7u);
  EXPECT_EQ(report.errors[2].last_seen, 2u);
}

// The tree mirrors the book by links, puts a placed file in place of its link
// (through real directories), writes nothing through a link, and goes away whole.
TEST(BuildTree, MirrorsTheBookAndNeverWritesIntoIt) {
  Scratch book;
  book.write("main.tex", "main");
  book.write("ch/one.tex", "one");
  book.write("ch/two.tex", "two");
  std::string root;
  {
    BuildTree tree;
    ASSERT_TRUE(tree.create(book.dir().string()));
    // Kept outside the block, since the tree that could name its root is gone when the removal is
    // checked.
    root = fs::path(tree.book()).parent_path().string();
    EXPECT_TRUE(fs::is_symlink(fs::path(tree.book()) / "main.tex"));
    EXPECT_TRUE(fs::is_directory(fs::path(tree.out()) / "ch"));
    ASSERT_TRUE(tree.place("ch/one.tex", "marked one"));
    EXPECT_FALSE(tree.place("../escape.tex", "no"));
    const fs::path ch = fs::path(tree.book()) / "ch";
    // Were ch still a link to the book's directory, writing ch/one.tex would change the book. So
    // ch becomes a real directory, in which two.tex, not placed, is still a link.
    EXPECT_FALSE(fs::is_symlink(ch));
    EXPECT_FALSE(fs::is_symlink(ch / "one.tex"));
    EXPECT_TRUE(fs::is_symlink(ch / "two.tex"));
    EXPECT_EQ(file_bytes(ch / "one.tex"), "marked one");
    EXPECT_EQ(file_bytes(ch / "two.tex"), "two");
    // The stream closes with the statement, so "first" is on disk when keep_output runs; "second"
    // then overwrites it, and restore_output must bring "first" back.
    std::ofstream(fs::path(tree.out()) / "main.aux") << "first";
    ASSERT_TRUE(tree.keep_output());
    std::ofstream(fs::path(tree.out()) / "main.aux") << "second";
    ASSERT_TRUE(tree.restore_output());
    EXPECT_EQ(file_bytes(fs::path(tree.out()) / "main.aux"), "first");
  }
  EXPECT_FALSE(fs::exists(root));
  // Removing the tree must delete its links and not what they point to, and the placed "marked
  // one" must not have reached the original.
  EXPECT_EQ(file_bytes(book.dir() / "ch/one.tex"), "one");
  EXPECT_EQ(file_bytes(book.dir() / "main.tex"), "main");
}

}  // namespace
