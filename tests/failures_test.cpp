// Failures injected on the real paths of whole runs: every allocation that can
// fail, the list's growth, reads and writes. Each gives its message and status, and
// the files written before stay as they should.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "run_zorven.h"
#include "tool_texts.h"

namespace {

const std::string kNoMemory = "!!! ERROR: Not enough memory.\n";

std::string many_words(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    int n = i;
    std::string word;
    do {
      word += static_cast<char>('a' + n % 26);
      n /= 26;
    } while (n);
    text += word + (i % 10 == 9 ? "\n" : " ");
  }
  return text;
}

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Makes the first, second, ... allocation fail until the run no longer needs the
// failing one: every run in between must stop with the memory message.
TEST(InjectedFailures, EveryAllocationOfEveryCommand) {
  const Files files = {{"book.LW", "% list\nalpha   Alpha\nbeta\n"},
                       {"t1.TEX", "alpha \\emph{gamma} % delta\nbeta gamma\n"},
                       {"t2.tex", "epsilon alpha\n"}};
  const std::vector<std::vector<std::string>> commands = {
      {"b", "book", "t1", "t2.tex"}, {"a", "book", "t1.TEX"}, {"m", "book", "t1", "t2.tex"}};
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    int failing_runs = 0;
    for (int n = 1;; ++n) {
      SCOPED_TRACE(n);
      RunResult run = run_zorven(args, files, with_hook("ZORVEN_FAIL_ALLOCATION=" + std::to_string(n)));
      if (run.status == 0) {
        EXPECT_TRUE(ends_with(run.err, "ZORVEN finished.\n"));
        break;
      }
      ++failing_runs;
      EXPECT_EQ(run.status, 1);
      EXPECT_TRUE(ends_with(run.err, kNoMemory)) << run.err;
      EXPECT_EQ(run.files.at("book.LW"), files.at("book.LW")) << "the list is never half-written";
      ASSERT_LT(n, 200) << "a run that never completes";
    }
    EXPECT_GT(failing_runs, 10);
  }
}

TEST(InjectedFailures, ListGrowthAndFirstSlotArray) {
  // The first slot array holds 5001 references; the 5002nd word needs 6000.
  const Files files = {{"t.TEX", many_words(5002)}};
  RunResult growth = run_zorven({"b", "book", "t"}, files, with_hook("ZORVEN_FAIL_ALLOCATION_OVER=45000"));
  EXPECT_EQ(growth.err, kBanner + "Adding words from file t.TEX to the list.\nError:  Out of Memory");
  EXPECT_EQ(growth.status, 3);
  EXPECT_EQ(growth.files.count("book.LW"), 0u);

  RunResult fits = run_zorven({"b", "book", "t"}, {{"t.TEX", many_words(5001)}},
                              with_hook("ZORVEN_FAIL_ALLOCATION_OVER=45000"));
  EXPECT_EQ(fits.status, 0) << "the 5001st word takes the last first slot";

  RunResult first = run_zorven({"b", "book", "t"}, files, with_hook("ZORVEN_FAIL_ALLOCATION_OVER=40000"));
  EXPECT_EQ(first.err, kBanner + kNoMemory);
  EXPECT_EQ(first.status, 1);
}

TEST(InjectedFailures, ReadErrors) {
  const Files files = {{"book.LW", "alpha\nbeta\n"}, {"t.TEX", "alpha beta gamma\n"}};
  RunResult lw = run_zorven({"m", "book", "t"}, files, with_hook("ZORVEN_FAIL_READ_AFTER=3"));
  EXPECT_EQ(lw.err, kBanner + "Reading list of words from file book.LW\n"
                              "!!! ERROR: Can't read from input file.\n");
  EXPECT_EQ(lw.status, 1);

  RunResult tex = run_zorven({"b", "book", "t"}, files, with_hook("ZORVEN_FAIL_READ_AFTER=5"));
  EXPECT_EQ(tex.err, kBanner + "Adding words from file t.TEX to the list.\n"
                               "!!! ERROR: Can't read from input file.\n");
  EXPECT_EQ(tex.status, 1);
}

TEST(InjectedFailures, WriteErrorsWhileMarking) {
  const std::string head = kBanner + "Reading list of words from file book.LW\n" +
                           "Processing file t.TEX\n    and writing results into t.new\n";
  const Files small = {{"book.LW", "word\n"}, {"t.tex", "a word\n"}};
  RunResult at_close = run_zorven({"m", "book", "t.tex"}, small, with_hook("ZORVEN_FAIL_WRITE_AFTER=3"));
  EXPECT_EQ(at_close.err, kBanner + "Reading list of words from file book.LW\n" +
                              "Processing file t.tex\n    and writing results into t.new\n" +
                              "!!! ERROR: Can't close output file t.new\n");
  EXPECT_EQ(at_close.status, 1);

  // The text is copied in blocks of 64 KiB; the first block cannot be stored.
  const Files large = {{"book.LW", "word\n"}, {"t.TEX", std::string(100000, '1') + " word\n"}};
  RunResult copying = run_zorven({"m", "book", "t"}, large, with_hook("ZORVEN_FAIL_WRITE_AFTER=10"));
  EXPECT_EQ(copying.err, head + "!!! ERROR: Can't write to output file.\n");
  EXPECT_EQ(copying.status, 1);
  EXPECT_EQ(copying.files.count("t.new"), 0u) << "no partial marked file";

  // The block fills exactly with the word; the mark's first byte cannot be stored,
  // and the next byte copied reports it.
  const Files at_mark = {{"book.LW", "word\n"}, {"t.TEX", std::string(65532, '1') + "word\n"}};
  RunResult marking = run_zorven({"m", "book", "t"}, at_mark, with_hook("ZORVEN_FAIL_WRITE_AFTER=0"));
  EXPECT_EQ(marking.err, head + "!!! ERROR: Can't write to output file.\n");
  EXPECT_EQ(marking.status, 1);
}

TEST(InjectedFailures, WriteErrorKeepsTheOldList) {
  const Files files = {{"book.LW", "% my edited list\nalpha   Alpha\n"}, {"t.TEX", many_words(300)}};
  std::vector<ProgramCase> cases;
  for (int budget : {0, 40, 1000})
    cases.push_back({"a write budget of " + std::to_string(budget) + " bytes", {"a", "book", "t"}, files,
                     with_hook("ZORVEN_FAIL_WRITE_AFTER=" + std::to_string(budget)), {}, 1,
                     Files{{"book.LW", files.at("book.LW")}, {"t.TEX", files.at("t.TEX")}}, "", {}, {},
                     err_ends_with("Writing list of words to file book.LW\n"
                                   "!!! ERROR: Can't close LW file book.LW\n")});
  expect_program_cases(cases);
}

// The standard error stream goes into a pipe whose reader quits after the first
// line, as with `zorven ... 2>&1 | head -1`. So many TeX files give more messages
// than a pipe holds, so later ones are surely written after the reader has gone.
// The run must go on as without the pipe: same files, same status.
TEST(BrokenPipe, TheRunGoesOnAsWithoutThePipe) {
  const std::string script =
      "{ $ZORVEN_INNER_WRAPPER \"$@\" 2>&1; echo $? >status; } |"
      " { IFS= read -r line; printf '%s\\n' \"$line\" >&2; }\n";
  Files files = {{"book.LW", "% the author's list\nalpha   Alpha\n"}, {"book.LW.seen", "alpha\nbeta\n"}};
  std::vector<std::string> tex_files;
  for (int i = 0; i < 650; ++i) {
    std::string name = "chapter-" + std::to_string(i + 1000) + std::string(62, 'n');  // 74 bytes
    files[name + ".TEX"] = many_words(i % 7 + 1) + " beta\n";
    tex_files.push_back(name);
  }
  struct Case {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"a -k", {"-k", "a", "book"}}, {"b", {"b", "book"}}, {"m", {"m", "book"}},
      {"a failing run", {"a", "missing"}},
  };
  const char* outer = std::getenv("ZORVEN_TEST_WRAPPER");  // e.g. valgrind, run inside the script
  const std::string inner = outer ? outer : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), tex_files.begin(), tex_files.end());
    RunResult plain = run_zorven(args, files);
    RunOptions piped;
    piped.environment = {"ZORVEN_INNER_WRAPPER=" + inner};
    Files with_script = files;
    with_script["pipe.sh"] = script;
    ::setenv("ZORVEN_TEST_WRAPPER", "sh pipe.sh", 1);
    RunResult run = run_zorven(args, with_script, piped);
    if (outer)
      ::setenv("ZORVEN_TEST_WRAPPER", outer, 1);
    else
      ::unsetenv("ZORVEN_TEST_WRAPPER");
    if (plain.status == 0) {
      EXPECT_GT(plain.err.size(), 70000u) << "more than a pipe holds";
    }
    EXPECT_EQ(run.err, kBanner);
    EXPECT_EQ(run.files["status"], std::to_string(plain.status) + "\n");
    run.files.erase("status");
    run.files.erase("pipe.sh");
    EXPECT_EQ(run.files, plain.files) << "the same files, and no temporary one";
  }
}

// A SIGPIPE that comes while the files are written is ignored too.
TEST(BrokenPipe, TheSignalIsIgnored) {
  const Files files = {{"book.LW", "alpha\n"}, {"book.LW.seen", "alpha\nbeta\n"}, {"t.TEX", many_words(300)}};
  RunResult plain = run_zorven({"-k", "a", "book", "t"}, files);
  std::vector<ProgramCase> cases;
  for (int bytes : {0, 30, 1000})
    cases.push_back({"the signal after " + std::to_string(bytes) + " bytes written", {"-k", "a", "book", "t"}, files,
                     RunOptions{{"ZORVEN_RAISE_AFTER_WRITE=" + std::to_string(bytes), "ZORVEN_RAISE_SIGNAL=13"},
                                {}, "", ""},
                     plain.err, 0, plain.files});
  expect_program_cases(cases);
}

}  // namespace
