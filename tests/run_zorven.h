// Runs the built tool as a user would: in a fresh temporary directory holding the
// given files, with the given arguments, and reports what it wrote and left behind.
#ifndef ZORVEN_TESTS_RUN_ZORVEN_H_
#define ZORVEN_TESTS_RUN_ZORVEN_H_

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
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
  // The user the tool runs as, with that user's group and no other (the tests must
  // run as root, see can_run_as); the directory is then open to every user.
  std::string user = {};
};

/// True when the tests may run the tool as `user`: they run as root and the user exists.
bool can_run_as(const std::string& user);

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

/// One whole run of the tool as a table row: what is there before, and what the
/// run must write and leave. Standard output must always stay empty.
struct ProgramCase {
  std::string name;               // says which case broke
  std::vector<std::string> args;
  Files files;                    // the directory before the run
  RunOptions options = {};
  std::optional<std::string> err = {};  // every byte of standard error; unchecked when unset
  int status = 0;
  std::optional<Files> after = {};      // every regular file afterwards; unchecked when unset
  std::string inspected = {};           // what options.inspect shows
  Files expected = {};                  // files that must be there holding these bytes
  std::vector<std::string> absent = {};  // files that must not be there
  std::function<void(const RunResult&)> check = {};  // what no field above can say
};

/// Runs each case in its own directory and checks every expectation it sets, each
/// failure named by the case.
void expect_program_cases(const std::vector<ProgramCase>& cases);

/// A check of ProgramCase: standard error ends with `tail`.
std::function<void(const RunResult&)> err_ends_with(const std::string& tail);

/// Text in MS-DOS text mode, as the tool writes it: every line feed as CR LF.
std::string dos(const std::string& text);

/// Every byte of the file `path` ("" when it cannot be read).
std::string file_bytes(const std::filesystem::path& path);
/// The regular files below `dir` (symbolic links left out), by their names relative to it.
Files files_in(const std::filesystem::path& dir);

#endif  // ZORVEN_TESTS_RUN_ZORVEN_H_
