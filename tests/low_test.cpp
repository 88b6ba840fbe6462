// File-name extensions: which names have one, and what the two functions make.
#include <gtest/gtest.h>

#include <string>

#include "low.h"

namespace {

// Appends to a fresh CString, because appendext edits its argument in place; building a new one
// per call keeps one check from altering the input of the next.
std::string appended(const std::string& name, const char* extension) {
  CString string(name.c_str());
  appendext(string, extension);
  return string.str();
}

std::string changed(const std::string& name, const char* extension) {
  CString string(name.c_str());
  changeext(string, extension);
  return string.str();
}

TEST(FileNames, ExtensionRule) {
  // By these rows a name has an extension when its last dot is not the first character and at most
  // three characters follow it, none a slash or backslash. So "a.texx" (four) and "v1.2/c" have
  // none, while "book." has an empty one. With one, appendext leaves the name alone and changeext
  // replaces what follows the dot; without one, both add a dot and the text.
  struct Case {
    const char* name;
    const char* after_appendext;  // with "TEX"
    const char* after_changeext;  // with "new"
  } cases[] = {
      {"book", "book.TEX", "book.new"},
      {"book.lw", "book.lw", "book.new"},
      {"book.", "book.", "book.new"},
      {"a.tex.bak", "a.tex.bak", "a.tex.new"},
      {"a.texx", "a.texx.TEX", "a.texx.new"},
      {"a.b\\c", "a.b\\c.TEX", "a.b\\c.new"},
      {".\\x", ".\\x.TEX", ".\\x.new"},
      {"..\\a", "..\\a.TEX", "..\\a.new"},
      {"a\\", "a\\.TEX", "a\\.new"},
      {"a.b/c", "a.b/c.TEX", "a.b/c.new"},
      {"c:x", "c:x.TEX", "c:x.new"},
      {"a..b", "a..b", "a..new"},
      {".tex", ".tex.TEX", ".tex.new"},
      {"..", "..", "..new"},
      {".", "..TEX", "..new"},
      {"", ".TEX", ".new"},
      {"book.tex", "book.tex", "book.new"},
      {"dir.d/chap", "dir.d/chap.TEX", "dir.d/chap.new"},
      {"v1.2/c", "v1.2/c.TEX", "v1.2/c.new"},
      {"../ch", "../ch.TEX", "../ch.new"},
      {"../chap", "../chap.TEX", "../chap.new"},
      {"./x", "./x.TEX", "./x.new"},
      {"a/", "a/.TEX", "a/.new"},
      {"d/a.b", "d/a.b", "d/a.new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("name '") + c.name + "'");
    EXPECT_EQ(appended(c.name, "TEX"), c.after_appendext);
    EXPECT_EQ(changed(c.name, "new"), c.after_changeext);
  }
}

// The dot comes from the functions, so an empty extension still leaves "a." and ".new" gives two
// dots. The three-character bound does not apply to the new text.
TEST(FileNames, ExtensionTextIsUsedAsItStands) {
  EXPECT_EQ(changed("a.tex", ""), "a.");
  EXPECT_EQ(appended("a", ""), "a.");
  EXPECT_EQ(changed("a.tex", ".new"), "a..new");
  EXPECT_EQ(changed("a.tex", "LongerExtension"), "a.LongerExtension");
}

TEST(FileNames, LengthLimit) {
  // The limit is on the name passed in, not on the result: 79 characters pass and grow to 83.
  const std::string longest(79, 'x');
  EXPECT_EQ(appended(longest, "TEX"), longest + ".TEX") << "the new name is never cut";
  EXPECT_EQ(changed(longest, "new"), longest + ".new");
  const std::string too_long = std::string(76, 'x') + ".tex";  // 80 with an extension
  // The call ends the process, so it runs in a child; the anchors demand that the message be all
  // of its standard error.
  EXPECT_EXIT(appended(too_long, "TEX"), ::testing::ExitedWithCode(1),
              "^!!! ERROR: File name too long.\n$");
  EXPECT_EXIT(changed(too_long, "new"), ::testing::ExitedWithCode(1),
              "^!!! ERROR: File name too long.\n$");
}

}  // namespace
