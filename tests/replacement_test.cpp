// Files replaced whole: what the target and its directory hold before the commit,
// after it, and after an abandoned or failed replacement.
#include "replacement.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// Each test starts in a fresh directory, so names() shows everything the test and its replacements
// left there. Comparing it whole makes one stray temporary file fail the test.
class Replacing : public ScratchDir {
 protected:
  // The names in the directory, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& item : fs::directory_iterator(dir_)) found.push_back(item.path().filename().string());
    // Directory iteration has no fixed order; sorting lets the tests compare with literal lists.
    std::sort(found.begin(), found.end());
    return found;
  }
  // The one temporary file beside `target` while a replacement is under way.
  std::string temporary_of(const std::string& target) const {
    // Stays empty when no name begins with the prefix, so callers must check the result before
    // they use it as a name.
    std::string found;
    for (const std::string& name : names())
      if (name.rfind(target + ".zorven-tmp", 0) == 0) found = name;
    return found;
  }
  // The mask drops the file type and keeps the permission bits. A file that can't be examined
  // gives 0, which matches none of the modes the tests expect.
  mode_t mode_of(const char* name) const {
    struct stat status;
    return ::stat(path(name).c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
  }
};

TEST_F(Replacing, TheTargetChangesOnlyAtTheCommit) {
  file_with("old\n", "t");
  ::chmod(path("t").c_str(), 0640);
  Replacement file;
  ASSERT_TRUE(file.begin(path("t").c_str()));
  file.out().write("new\n");
  EXPECT_EQ(contents(path("t")), "old\n");
  const std::string temporary = temporary_of("t");
  // Twelve characters of prefix and six more make 18. An empty result stops the test here, before
  // its mode is asked for.
  ASSERT_EQ(temporary.size(), std::string("t.zorven-tmp").size() + 6) << "six random characters";
  EXPECT_EQ(mode_of(temporary.c_str()), 0600u) << "private while it is written";
  ASSERT_TRUE(file.commit());
  EXPECT_EQ(contents(path("t")), "new\r\n");
  // The temporary file had 0600, so 0640 here shows that the target's own mode was carried over to
  // the new file.
  EXPECT_EQ(mode_of("t"), 0640u);
  EXPECT_EQ(names(), std::vector<std::string>{"t"});
}

TEST_F(Replacing, AbandonedOrFailedReplacementsLeaveNoTrace) {
  file_with("old\n", "t");
  {
    // The inner block ends the object's life before the directory is looked at.
    Replacement file;
    ASSERT_TRUE(file.begin(path("t").c_str()));
    file.out().write("new\n");
  }  // abandoned by its destructor
  EXPECT_EQ(names(), std::vector<std::string>{"t"});

  Replacement failing;
  ASSERT_TRUE(failing.begin(path("t").c_str()));
  // The failure is armed only after begin() has succeeded. The result of write() isn't looked at:
  // commit() is where the failure has to show.
  fail_writes_after(2);
  failing.out().write("new\n");
  EXPECT_FALSE(failing.commit());
  fail_writes_after(-1);
  EXPECT_EQ(contents(path("t")), "old\n");
  EXPECT_EQ(names(), std::vector<std::string>{"t"});
}

TEST_F(Replacing, TargetsThatAreNotReplaced) {
  file_with("read-only\n", "ro");
  ::chmod(path("ro").c_str(), 0444);
  fs::create_directory(path("dir"));
  // One object serves all three attempts, so a refused begin() must leave it usable. The last
  // check also shows that no "missing" directory was made.
  Replacement file;
  EXPECT_FALSE(file.begin(path("ro").c_str())) << "a read-only file";
  EXPECT_FALSE(file.begin(path("dir").c_str())) << "a directory";
  EXPECT_FALSE(file.begin(path("missing/t").c_str())) << "no such directory";
  EXPECT_EQ(names(), (std::vector<std::string>{"dir", "ro"}));
}

TEST_F(Replacing, ANamedFileIsReplacedWhereItsLinkLeads) {
  file_with("old\n", "real");
  fs::create_symlink("real", path("link"));
  Replacement file;
  ASSERT_TRUE(file.begin(path("link").c_str()));
  file.out().write("new\n");
  ASSERT_TRUE(file.commit());
  // symlink_status looks at the link itself. Had the new file been put in the link's own place,
  // "link" would be a regular file and "real" would still hold the old text.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(path("link"))));
  EXPECT_EQ(contents(path("real")), "new\r\n");
}

TEST_F(Replacing, TheOldFileIsKeptByteForByte) {
  // The length is given because the bytes contain a zero, where a plain C string would end. The
  // literal is split after \x1A because the d would be read as another hex digit. A copy under the
  // text-mode rules would shrink these ten bytes to "a\r\nbc".
  const std::string old_bytes("a\r\nb\rc\x1A" "d\0e", 10);
  file_with(old_bytes, "t");
  ::chmod(path("t").c_str(), 0604);
  file_with("earlier backup\n", "other");
  fs::create_symlink("other", path("t~"));  // a link in the backup's place is replaced, not followed
  Replacement file;
  ASSERT_TRUE(file.begin(path("t").c_str()));
  file.out().write("new\n");
  ASSERT_TRUE(file.finish());
  // The old bytes must be kept before the commit puts the new ones under the name t.
  ASSERT_TRUE(file.keep_old_as(path("t~").c_str()));
  ASSERT_TRUE(file.commit());
  EXPECT_EQ(contents(path("t")), "new\r\n");
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(path("t~"))));
  EXPECT_EQ(contents(path("t~")), old_bytes);
  EXPECT_EQ(mode_of("t~"), 0604u);
  EXPECT_EQ(contents(path("other")), "earlier backup\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"other", "t", "t~"}));
}

// Files of several megabytes are synced in the background while they are written.
TEST_F(Replacing, ALargeFileIsReplacedWholeOrAbandonedWithoutTrace) {
  std::string line(999, 'x');
  line += '\n';
  // The multiplication comes first, so the text is three steps long, less at most one line of 1000
  // bytes.
  const std::size_t lines = 3 * DiskSync::kStep / line.size();
  file_with("old\n", "t");
  // The abandoned round must come first: it expects the old text, which the committed round
  // replaces.
  for (bool committed : {false, true}) {
    Replacement file;
    ASSERT_TRUE(file.begin(path("t").c_str()));
    for (std::size_t i = 0; i < lines; ++i) file.out().write(line.c_str());
    if (committed) {
      ASSERT_TRUE(file.commit());
    } else {
      file.abandon();
      EXPECT_EQ(contents(path("t")), "old\n");
      EXPECT_EQ(names(), std::vector<std::string>{"t"});
    }
  }
  const std::string written = contents(path("t"));
  // Each line grows by one byte, the carriage return before its line feed.
  EXPECT_EQ(written.size(), lines * (line.size() + 1));
  EXPECT_EQ(written.substr(written.size() - 3), "x\r\n");
  EXPECT_EQ(names(), std::vector<std::string>{"t"});
}

// Two files and their backups change in one step, or, when one of them cannot be
// written, none does.
TEST_F(Replacing, FilesCommittedTogetherChangeTogether) {
  // Both rounds use the same directory, so each writes its three starting files anew and clears
  // all four names at its end.
  for (bool second_fails : {false, true}) {
    SCOPED_TRACE(second_fails ? "the second cannot be written" : "both are written");
    file_with("old list\n", "list");
    file_with("old seen\n", "seen");
    file_with("earlier backup\n", "seen~");
    Replacement list;
    Replacement seen;
    ASSERT_TRUE(list.begin(path("list").c_str()));
    ASSERT_TRUE(seen.begin(path("seen").c_str()));
    list.out().write("new list\n");
    // Only the list is finished here. The failure armed below therefore can't touch its text and
    // strikes the seen file, which commit_together still has to complete.
    ASSERT_TRUE(list.finish());
    ASSERT_TRUE(list.keep_old_as(path("list~").c_str()));
    ASSERT_TRUE(seen.keep_old_as(path("seen~").c_str()));
    EXPECT_EQ(contents(path("seen~")), "earlier backup\n") << "a backup waits for its file's commit";
    // Three files were there before; each of the two replacements adds one temporary file for its
    // new text and one for its backup.
    EXPECT_EQ(names().size(), 3u + 4u) << "four temporary files";
    if (second_fails) fail_writes_after(2);
    seen.out().write("new seen\n");
    Replacement* failed = commit_together({&list, &seen});
    fail_writes_after(-1);
    if (second_fails) {
      EXPECT_EQ(failed, &seen);
      EXPECT_EQ(contents(path("list")), "old list\n");
      EXPECT_EQ(contents(path("seen")), "old seen\n");
      EXPECT_EQ(contents(path("seen~")), "earlier backup\n");
      EXPECT_EQ(names(), (std::vector<std::string>{"list", "seen", "seen~"}));
    } else {
      EXPECT_EQ(failed, nullptr);
      EXPECT_EQ(contents(path("list")), "new list\r\n");
      EXPECT_EQ(contents(path("seen")), "new seen\r\n");
      EXPECT_EQ(contents(path("list~")), "old list\n");
      EXPECT_EQ(contents(path("seen~")), "old seen\n");
      EXPECT_EQ(names(), (std::vector<std::string>{"list", "list~", "seen", "seen~"}));
    }
    // The round that succeeds leaves list~, which would spoil the list of names in the next one.
    // Removing a name that isn't there is no error.
    for (const char* name : {"list", "list~", "seen", "seen~"}) fs::remove(path(name));
  }
}

TEST_F(Replacing, NoBackupWithoutAnOldFile) {
  Replacement file;
  ASSERT_TRUE(file.begin(path("t").c_str()));
  file.out().write("new\n");
  ASSERT_TRUE(file.finish());
  // Having nothing to keep counts as success, and no empty t~ may appear.
  EXPECT_TRUE(file.keep_old_as(path("t~").c_str()));
  ASSERT_TRUE(file.commit());
  EXPECT_EQ(names(), std::vector<std::string>{"t"});
}

}  // namespace
