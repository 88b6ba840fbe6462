// Runs the built tool as a user would: in a fresh temporary directory holding the
// given files, with the given arguments, and reports what it wrote and left behind.
#ifndef ZORVEN_TESTS_RUN_ZORVEN_H_
#define ZORVEN_TESTS_RUN_ZORVEN_H_

#include <map>
#include <string>
#include <vector>

using Files = std::map<std::string, std::string>;  // name -> bytes

struct RunResult {
  std::string err;   // every byte written to the standard error stream
  std::string out;   // every byte written to the standard output
  int status = -1;   // exit status; -1 when the tool did not exit normally
  Files files;       // the regular files of the directory afterwards
  std::string inspected;  // what the inspecting commands wrote on their standard output
};

struct RunOptions {
  // Failure injection of the test binary ("ZORVEN_FAIL_ALLOCATION=3", ...);
  // when any is given the tool with the test hooks is run.
  std::vector<std::string> hooks;
  // Variables set for the tool alone ("DICPATH=dicts"), relative paths in them
  // taken from the directory.
  std::vector<std::string> environment;
  // Commands run with sh in the directory before the tool (to make links,
  // directories, change permissions).
  std::string prepare;
  // Commands run with sh in the directory after the tool, before its files are
  // collected (to show modes, groups, links); their standard output is kept.
  std::string inspect;
};

/// Options that run the test binary with one failure injection.
inline RunOptions with_hook(const std::string& hook) {
  RunOptions options;
  options.hooks = {hook};
  return options;
}

/// Runs zorven with `args` in a new directory holding `files`; the directory is
/// removed afterwards.
RunResult run_zorven(const std::vector<std::string>& args, const Files& files = {},
               const RunOptions& options = {});

/// Text in MS-DOS text mode, as the tool writes it: every line feed as CR LF.
std::string dos(const std::string& text);

#endif  // ZORVEN_TESTS_RUN_ZORVEN_H_
