// The text-mode streams: what a reader sees of a file, what a writer puts in it,
// and how failures show in the states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "textstream.h"
#include "scratch_dir.h"

namespace fs = std::filesystem;

namespace {

class TextStream : public ScratchDir {
 protected:
  // Everything get() yields until the end.
  std::string read_through(const std::string& bytes) {
    InFile in;
    EXPECT_TRUE(in.open(file_with(bytes).c_str()));
    std::string seen;
    for (int c; (c = in.get()) >= 0;) seen += static_cast<char>(c);
    EXPECT_TRUE(in.eof() && in.failed() && !in.bad());
    return seen;
  }

};

TEST_F(TextStream, ReadingDropsCarriageReturnsAndEndsAtCtrlZ) {
  struct Case {
    const char* name;
    std::string file;
    std::string seen;
  } cases[] = {
      {"empty", "", ""},
      {"CR LF lines", "a\r\nb\r\n", "a\nb\n"},
      {"lone CRs", "\ra\r\rb\r", "ab"},
      {"Ctrl-Z ends the input", std::string("ab\x1A" "cd\n", 6), "ab"},
      {"Ctrl-Z first", std::string("\x1A" "x", 2), ""},
      {"zero bytes pass", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"high bytes pass", "\x80\xFF", "\x80\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_through(c.file), c.seen);
  }
}

TEST_F(TextStream, ReadingAcrossManyBlocks) {
  std::string file, seen;
  for (int i = 0; i < 300000; ++i) {
    file += "line\r\n";
    seen += "line\n";
  }
  file += std::string(70000, '\r');  // a block that holds nothing after the rules
  file += "end";
  seen += "end";
  EXPECT_EQ(read_through(file), seen);
}

TEST_F(TextStream, PeekAndSkip) {
  InFile in;
  ASSERT_TRUE(in.open(file_with("\r\nab").c_str()));
  EXPECT_EQ(in.peek(), '\n');
  EXPECT_EQ(in.peek(), '\n');
  in.skip();
  EXPECT_EQ(in.get(), 'a');
  EXPECT_EQ(in.get(), 'b');
  EXPECT_EQ(in.peek(), -1);
  EXPECT_TRUE(in.good()) << "peeking at the end changes no state";
  EXPECT_EQ(in.get(), -1);
  EXPECT_TRUE(in.eof() && in.failed());
  EXPECT_EQ(in.peek(), -1);
  EXPECT_EQ(in.get(), -1) << "the end stays";
}

TEST_F(TextStream, PeekBytesLooksAheadAcrossDroppedBlocks) {
  InFile in;
  // A block of carriage returns between the bytes of one character.
  ASSERT_TRUE(in.open(file_with("\xE2" + std::string(70000, '\r') + "\x82\xAC!").c_str()));
  const unsigned char* bytes = nullptr;
  ASSERT_EQ(in.peek_bytes(bytes, 3), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 3), "\xE2\x82\xAC");
  EXPECT_EQ(in.get(), 0xE2) << "peeking consumed nothing";
  in.skip();
  in.skip();
  EXPECT_EQ(in.peek_bytes(bytes, 4), 1u) << "fewer only at the end";
  EXPECT_TRUE(in.good());
}

TEST_F(TextStream, ReadLineLeavesTheLineFeed) {
  InFile in;
  ASSERT_TRUE(in.open(file_with("first\r\n\nlast").c_str()));
  char line[16];
  EXPECT_EQ(in.read_line(line, sizeof line), 5u);
  EXPECT_EQ(std::string(line, 5), "first");
  EXPECT_EQ(in.get(), '\n');
  EXPECT_EQ(in.read_line(line, sizeof line), 0u);
  EXPECT_EQ(in.get(), '\n');
  EXPECT_EQ(in.read_line(line, 2), 2u) << "no more than the room";
  EXPECT_EQ(in.read_line(line + 2, 10), 2u);
  EXPECT_EQ(std::string(line, 4), "last");
  EXPECT_TRUE(in.eof());
}

TEST_F(TextStream, ReadErrorsAreHardErrors) {
  InFile in;
  EXPECT_FALSE(in.open(path("missing").c_str()));
  ASSERT_TRUE(in.open(dir_.c_str())) << "a directory opens but cannot be read";
  EXPECT_EQ(in.get(), -1);
  EXPECT_TRUE(in.bad());
  EXPECT_FALSE(in.eof());

  fail_reads_after(3);
  ASSERT_TRUE(in.open(file_with("abcdef").c_str()));
  EXPECT_EQ(in.get(), 'a');
  EXPECT_EQ(in.get(), 'b');
  EXPECT_EQ(in.get(), 'c');
  EXPECT_EQ(in.get(), -1);
  EXPECT_TRUE(in.bad());
  fail_reads_after(-1);
}

TEST_F(TextStream, WritingTurnsLineFeedsIntoCrLf) {
  std::string name = path("out");
  OutFile out;
  ASSERT_TRUE(out.open(name.c_str()));
  out.put('a');
  out.put('\n');
  out.write("b\nc\r");
  std::string big(200000, 'x');
  out.write(big.c_str());
  EXPECT_TRUE(out.close());
  EXPECT_EQ(contents(name), "a\r\nb\r\nc\r" + big);
}

// Blocks are copied eight bytes at a time: line feeds at every place within the
// eight, runs of them, and pieces that end anywhere, also across the buffer's end.
TEST_F(TextStream, BlocksKeepEveryByteAndTurnEachLineFeed) {
  std::string text;
  for (std::size_t gap = 0; text.size() < 300000; gap = (gap * 7 + 3) % 23)
    text += std::string(gap, static_cast<char>('a' + gap)) + (gap % 5 ? "\n" : "\n\n\n");
  text += "\x80\xff\x0a\x8a";  // bytes next to a line feed's bits, and one as the last
  for (std::size_t piece : {1, 7, 8, 9, 61, 4096, 70001}) {
    std::string name = path("out");
    OutFile out;
    ASSERT_TRUE(out.open(name.c_str()));
    for (std::size_t at = 0; at < text.size(); at += piece)
      out.put_bytes(text.data() + at, std::min(piece, text.size() - at));
    EXPECT_TRUE(out.close());
    const std::string written = contents(name);
    const std::string expected = text_mode_copy(text);
    auto differ = std::mismatch(written.begin(), written.end(), expected.begin(), expected.end());
    EXPECT_TRUE(differ.first == written.end() && differ.second == expected.end())
        << "pieces of " << piece << ": first difference at byte " << differ.first - written.begin();
  }
}

// Bytes put later keep their place before everything put or written after them,
// and are taken from the caller's memory only when they are put: a scanner hands
// out its text this way while its input buffer stays unchanged.
TEST_F(TextStream, BytesPutLaterKeepTheirPlace) {
  std::string name = path("out");
  OutFile out;
  ASSERT_TRUE(out.open(name.c_str()));
  char text[] = "one\ntwo three";
  out.put_later(text, 4);
  out.put_later(text + 4, 3);  // right behind: one block with the first
  out.write("<mark>");
  out.put_later(text + 7, 6);
  out.put_deferred();
  std::memcpy(text + 7, "XXXXXX", 6);  // already put: changing it changes nothing
  out.put_later(text, 3);
  out.put('\n');
  out.put_later(text + 3, 1);
  EXPECT_TRUE(out.close());
  EXPECT_EQ(contents(name), "one\r\ntwo<mark> threeone\r\n\r\n");
}

TEST_F(TextStream, OpeningEmpties) {
  std::string name = file_with("old contents");
  OutFile out;
  ASSERT_TRUE(out.open(name.c_str()));
  EXPECT_TRUE(out.close());
  EXPECT_EQ(contents(name), "");
  EXPECT_FALSE(out.open(dir_.c_str())) << "a directory cannot be written";
  EXPECT_FALSE(out.close()) << "nothing open";
}

TEST_F(TextStream, WriteFailuresAreStickyAndReportedAtClose) {
  OutFile full;
  ASSERT_TRUE(full.open("/dev/full"));
  full.write("small");
  EXPECT_FALSE(full.bad()) << "still buffered";
  EXPECT_FALSE(full.close());

  std::string name = path("out");
  OutFile out;
  fail_writes_after(10);
  ASSERT_TRUE(out.open(name.c_str()));
  std::string big(100000, 'y');
  out.write(big.c_str());
  EXPECT_TRUE(out.bad()) << "a block could not be stored";
  out.write("more");
  EXPECT_TRUE(out.bad());
  EXPECT_FALSE(out.close());
  fail_writes_after(-1);
  EXPECT_EQ(contents(name), std::string(10, 'y'));
}

}  // namespace
