// Running a TeX engine on a book, safely, and reading what it reported.
//
// The engine is started directly (fork and execvp with an argument vector, never
// through a shell) in its own process group, with its standard input, output and
// error on /dev/null, and with
//     -interaction=nonstopmode -file-line-error -no-shell-escape
//     -output-directory=DIR -jobname=NAME
// then one line of TeX code that ends by inputting the root file. Its environment
// keeps TeX from writing outside its output directory (openout_any=p, TEXMFOUTPUT
// the output directory too) and from breaking the lines of its log (max_print_line). A run that outlasts its time
// limit, or that the user interrupts (SIGINT, SIGTERM, SIGHUP while watch_signals()
// is in force), is ended by killing its whole process group.
//
// The log is read for the errors of a run started with -file-line-error
// (`FILE:LINE: message`, and `! message` where no file was open), for the fatal
// ends of a run, and for the identities that the marks of a checking build wrote
// (a line `ZORVEN-seen:N`).
//
// Nothing here writes a message or ends the run: the caller decides.
#ifndef ZORVEN_TEXBUILD_H_
#define ZORVEN_TEXBUILD_H_

#include <set>
#include <string>
#include <vector>

/// The prefix of the log lines by which a checking build's marks say they ran.
constexpr char kSeenPrefix[] = "ZORVEN-seen:";

struct TexBuild {
  std::vector<std::string> engine;  // the command and any words of its own
  std::string directory;            // where the engine runs, holding the root
  std::string output_directory;     // where it writes, an absolute path
  std::string jobname;
  std::string root;                 // the root file, relative to `directory`
  std::string before_root;          // TeX code run before the root is input
  unsigned time_limit = 600;        // seconds
};

enum class BuildOutcome { kFinished, kCannotRun, kTimedOut, kInterrupted };

/// Runs the build to its end; kCannotRun when the engine cannot be started.
BuildOutcome run_build(const TexBuild& build);

struct TexError {
  std::string file;        // as TeX named it, "./" and the like removed; "" for none
  unsigned long line = 0;  // 0 for none
  std::string message;
  unsigned long last_seen = 0;  // the identity of the mark executed last before it, or 0;
                                // no part of the error's comparisons
  bool operator<(const TexError& other) const;
  bool operator==(const TexError& other) const;
};

struct BuildReport {
  bool output_made = false;  // the PDF (or DVI, XDV) was written
  bool fatal = false;        // no output, an emergency stop, a capacity exceeded
  std::vector<TexError> errors;         // in the log's order
  std::set<unsigned long> seen;         // identities of the marks executed
};

/// Reads the log and looks for the output of the build that ran.
BuildReport read_build(const TexBuild& build);

/// The time limit of a run in seconds: ZORVEN_TEX_TIME_LIMIT when it is a positive
/// number, else ten minutes.
unsigned build_time_limit();

/// From now on SIGINT, SIGTERM and SIGHUP end the build under way and are
/// remembered for interrupted(), until release_signals().
void watch_signals();
void release_signals();
/// True once such a signal came.
bool interrupted();

#endif  // ZORVEN_TEXBUILD_H_
