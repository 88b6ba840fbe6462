// What a run does to the files around it, from end to end: what the text-mode
// rules drop is reported.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "run_zorven.h"

namespace {

const std::string kBanner = "ZORVEN v1.0\n";
const std::string kReading = "Reading list of words from file book.LW\n";
const std::string kWriting = "Writing list of words to file book.LW\n";
const std::string kFinished = "ZORVEN finished.\n";

std::string written_list(const std::string& entries) {
  return dos("% List of words for ZORVEN\n" + entries + "% End of the list\n");
}

std::string adding(const std::string& name) { return "Adding words from file " + name + " to the list.\n"; }

std::string processing(const std::string& input, const std::string& output) {
  return "Processing file " + input + "\n    and writing results into " + output + "\n";
}

std::string lone_crs(const std::string& name, int count) {
  return "Warning: " + name + ": " + std::to_string(count) + " carriage returns without a line feed were dropped.\n";
}

std::string cut_at(const std::string& name, long offset) {
  return "Warning: " + name + ": a byte 26 at offset " + std::to_string(offset) +
         " ends the file; the rest was not read.\n";
}

// One run: its command line, the files before, and everything it must leave.
struct Case {
  const char* name;
  std::vector<std::string> args;
  Files files;
  RunOptions options;
  std::string err;  // after the banner
  int status;
  Files after;            // every regular file afterwards
  std::string inspected;  // what the inspecting commands show
};

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult run = run_zorven(c.args, c.files, c.options);
    EXPECT_EQ(run.err, kBanner + c.err);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.files, c.after);
    EXPECT_EQ(run.inspected, c.inspected);
  }
}

// ---------------------------------------------------------------------------
// What the text-mode rules drop is reported

TEST(TextModeWarnings, OncePerFileAfterItWasRead) {
  const std::string block(65535, 'x');  // the reader's blocks are 64 KiB
  struct Warned {
    const char* name;
    std::string tex;
    std::string entries;   // the list built
    std::string warnings;  // for t.TEX
  } warned[] = {
      {"a lone carriage return joins two words", "beta\rgamma\r\n", "betagamma   \n", lone_crs("t.TEX", 1)},
      {"CR LF gives no warning", "beta\r\ngamma\r\n", "beta   \ngamma   \n", ""},
      {"old Mac line ends, counted", "alpha\rbeta\rgamma\r", "alphabetagamma   \n", lone_crs("t.TEX", 3)},
      {"a CR before CR LF", "al\rpha\r\r\n", "alpha   \n", lone_crs("t.TEX", 2)},
      {"CR LF across two blocks", block + "\r\nend\n", "end   \n" + block + "   \n", ""},
      {"a lone CR at the end of a block", block + "\rend\n", block + "end   \n", lone_crs("t.TEX", 1)},
      {"a byte 26 inside the file", "alpha\x1A" "beta\n", "alpha   \n", cut_at("t.TEX", 5)},
      {"a byte 26 as the last byte gives no warning", "alpha\n\x1A", "alpha   \n", ""},
      {"a byte 26 that ends a block, more after it", block + "\x1A" "beta", block + "   \n",
       cut_at("t.TEX", 65535)},
      {"a byte 26 that ends a block and the file", block + "\x1A", block + "   \n", ""},
      {"both, the carriage returns first", "a\rb\x1A" "c\rd", "ab   \n", lone_crs("t.TEX", 1) + cut_at("t.TEX", 3)},
      {"a CR just before the byte 26 is lone", "ab\r\x1A\n", "ab   \n",
       lone_crs("t.TEX", 1) + cut_at("t.TEX", 3)},
  };
  for (const Warned& w : warned) {
    SCOPED_TRACE(w.name);
    RunResult run = run_zorven({"-e", "b", "book", "t", "u"}, {{"t.TEX", w.tex}, {"u.TEX", ""}});
    EXPECT_EQ(run.err, kBanner + adding("t.TEX") + w.warnings + adding("u.TEX") + kWriting + kFinished);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.files["book.LW"], written_list(w.entries));
  }
}

TEST(TextModeWarnings, ForTheListAndForMarkedTexts) {
  run_cases({
      {"the list read by a", {"a", "book", "t"}, {{"book.LW", "alpha\rbeta\n\x1A" "gamma\n"}, {"t.TEX", ""}}, {},
       kReading + lone_crs("book.LW", 1) + cut_at("book.LW", 11) + adding("t.TEX") + kWriting + kFinished, 0,
       {{"book.LW", written_list("alphabeta   \n")}, {"t.TEX", ""}}, ""},
      {"the list read by m", {"m", "book", "t"}, {{"book.LW", "word\n\x1A" "x"}, {"t.TEX", "word\n"}}, {},
       kReading + cut_at("book.LW", 5) + processing("t.TEX", "t.new") + kFinished, 0,
       {{"book.LW", "word\n\x1A" "x"}, {"t.TEX", "word\n"}, {"t.new", dos("word\\index{word}\n")}}, ""},
      {"a marked text cut by a byte 26", {"m", "book", "t"}, {{"book.LW", "word\n"}, {"t.TEX", "word\x1A" "word more\n"}},
       {}, kReading + processing("t.TEX", "t.new") + cut_at("t.TEX", 4) + kFinished, 0,
       {{"book.LW", "word\n"}, {"t.TEX", "word\x1A" "word more\n"}, {"t.new", "word\\index{word}"}}, ""},
      {"a marked text with a carriage return inside a word", {"m", "book", "t"},
       {{"book.LW", "word\n"}, {"t.TEX", "wo\rrd\n"}}, {},
       kReading + processing("t.TEX", "t.new") + lone_crs("t.TEX", 1) + kFinished, 0,
       {{"book.LW", "word\n"}, {"t.TEX", "wo\rrd\n"}, {"t.new", dos("word\\index{word}\n")}}, ""},
  });
}

}  // namespace
