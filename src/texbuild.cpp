/*
 * Runs a TeX engine as a child process under a time limit and turns the log it leaves into a list
 * of errors, executed marks and a verdict on the output. run_build() clears old output, forks,
 * learns through a pipe whether the exec worked, then polls until the child ends, the time is up
 * or a signal came. read_build() is a separate step for afterwards, reading the log and output
 * files by the same directory and jobname. The signal handler and the polling loop share two
 * globals: the flag that a signal came and the process group to kill.
 */
#include "texbuild.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <thread>
#include <tuple>

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Signals: they end the build under way and are remembered

namespace {

volatile sig_atomic_t signal_came = 0;
// 0 means no engine is running. The handler has to test for it, since kill() with a group of 0
// would hit this program's own process group.
volatile pid_t running_group = 0;
struct sigaction signals_before[3];
constexpr int kWatched[3] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void on_build_signal(int) {
  signal_came = 1;
  if (pid_t group = running_group) ::kill(-group, SIGKILL);
}

}  // namespace

// The flags stay zero, without SA_RESTART, so a blocking call may return EINTR; run_build()
// retries its read for that reason. A second call before release_signals() would save this handler
// as the earlier one.
void watch_signals() {
  struct sigaction action {};
  action.sa_handler = on_build_signal;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 3; ++i) sigaction(kWatched[i], &action, &signals_before[i]);
}

void release_signals() {
  for (int i = 0; i < 3; ++i) sigaction(kWatched[i], &signals_before[i], nullptr);
}

// Nothing here clears the flag, so once a signal has come each later build is also reported as
// interrupted.
bool interrupted() { return signal_came != 0; }

unsigned build_time_limit() {
  constexpr unsigned kTenMinutes = 600;
  const char* setting = std::getenv("ZORVEN_TEX_TIME_LIMIT");
  if (!setting) return kTenMinutes;
  char* end = nullptr;
  const unsigned long seconds = std::strtoul(setting, &end, 10);
  // The whole value must be a number from 1 to 999999: "90" gives 90 seconds, while "90s", "0" and
  // an empty value give the default of 600.
  return end != setting && *end == 0 && seconds > 0 && seconds < 1000000 ? static_cast<unsigned>(seconds)
                                                                         : kTenMinutes;
}

// ---------------------------------------------------------------------------
// Running the engine

namespace {

// run_build() deletes these and read_build() looks for them, so both must go by the same list.
const char* const kOutputExtensions[] = {".pdf", ".dvi", ".xdv"};

// The TeX code of the command line: the code to run first, then the root input,
// in quotes when its name holds a blank.
std::string first_line(const TexBuild& build) {
  const bool quoted = build.root.find(' ') != std::string::npos;
  return build.before_root + "\\input " + (quoted ? "\"" + build.root + "\"" : build.root) + " ";
}

std::vector<std::string> arguments_of(const TexBuild& build) {
  std::vector<std::string> arguments = build.engine;
  // No prompt can be answered, as the engine's input is /dev/null. The next option yields the
  // FILE:LINE: form that read_located_error() parses.
  arguments.push_back("-interaction=nonstopmode");
  arguments.push_back("-file-line-error");
  arguments.push_back("-no-shell-escape");
  arguments.push_back("-output-directory=" + build.output_directory);
  arguments.push_back("-jobname=" + build.jobname);
  arguments.push_back(first_line(build));
  return arguments;
}

// The engine's environment: the run's own, with the settings above in place of any
// of the same names.
std::vector<std::string> environment_of(const TexBuild& build) {
  // The large max_print_line keeps TeX from wrapping log lines, which read_log_line() takes as one
  // message each.
  const std::vector<std::string> settings = {
      "openout_any=p", "TEXMFOUTPUT=" + build.output_directory, "max_print_line=100000",
      "error_line=254", "half_error_line=238"};
  // The name keeps its '=': "TEXMFOUTPUT=/x" gives "TEXMFOUTPUT=". An entry without '=' gives an
  // empty name (npos + 1 is 0), matches no setting and is passed on.
  auto name_of = [](std::string_view variable) { return variable.substr(0, variable.find('=') + 1); };
  std::vector<std::string> environment;
  for (char** variable = environ; *variable; ++variable) {
    const std::string_view entry(*variable);
    const bool replaced = std::any_of(settings.begin(), settings.end(), [&](const std::string& setting) {
      return name_of(setting) == name_of(entry);
    });
    if (!replaced) environment.emplace_back(entry);
  }
  environment.insert(environment.end(), settings.begin(), settings.end());
  return environment;
}

// The pointers reach into `words`, which must outlive them and stay unchanged. The closing null is
// what exec needs to find the end.
std::vector<char*> pointers_to(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// In the child: the process group, the streams, the directory, then the engine.
// Only calls that are safe after fork; an exec that fails sends its errno to the
// parent through `report`.
[[noreturn]] void start_engine(const TexBuild& build, char** argv, char** envp, int report) {
  ::setpgid(0, 0);
  const int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    for (int stream = 0; stream < 3; ++stream) ::dup2(null, stream);
  }
  // A relative output directory is resolved by the engine from here, but by run_build() and
  // read_build() from the parent's own directory; it must name the same place from both.
  if (::chdir(build.directory.c_str()) == 0) ::execvpe(argv[0], argv, envp);
  // Reached when either chdir or exec failed; errno is saved before write() can change it.
  const int error = errno;
  if (::write(report, &error, sizeof error) < 0) {
  }
  ::_exit(127);
}

// Waits for the child, ending its process group when the time is up or a signal came.
BuildOutcome wait_for(pid_t child, unsigned time_limit) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(time_limit);
  BuildOutcome outcome = BuildOutcome::kFinished;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child || (done < 0 && errno != EINTR)) break;
    // The group is killed once, on the first reason found; the loop then goes on until waitpid()
    // has reaped the child.
    if (outcome == BuildOutcome::kFinished) {
      if (interrupted()) outcome = BuildOutcome::kInterrupted;
      else if (std::chrono::steady_clock::now() > deadline) outcome = BuildOutcome::kTimedOut;
      if (outcome != BuildOutcome::kFinished) ::kill(-child, SIGKILL);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(-child, SIGKILL);  // whatever the engine left running
  running_group = 0;
  // A signal that came after the last check in the loop still counts, even if the engine finished
  // by itself.
  return interrupted() ? BuildOutcome::kInterrupted : outcome;
}

}  // namespace

BuildOutcome run_build(const TexBuild& build) {
  std::error_code ignored;
  // Output of an earlier run would otherwise make read_build() report success for a run that made
  // none.
  for (const char* extension : kOutputExtensions)
    fs::remove(fs::path(build.output_directory) / (build.jobname + extension), ignored);
  std::vector<std::string> arguments = arguments_of(build);
  std::vector<std::string> environment = environment_of(build);
  // Built before the fork, so that the child has no memory to allocate.
  std::vector<char*> argv = pointers_to(arguments);
  std::vector<char*> envp = pointers_to(environment);
  int report[2];
  // Close-on-exec makes the pipe tell the two cases apart: a successful exec closes the child's
  // end and the parent reads 0 bytes, a failed one sends an errno.
  if (::pipe2(report, O_CLOEXEC) != 0) return BuildOutcome::kCannotRun;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return BuildOutcome::kCannotRun;
  }
  if (child == 0) start_engine(build, argv.data(), envp.data(), report[1]);
  ::setpgid(child, child);
  // Set only once the group exists. A signal that came earlier finds 0 here and kills nothing, but
  // wait_for() sees the flag on its first pass.
  running_group = child;
  ::close(report[1]);
  int exec_error = 0;
  ssize_t got;
  do got = ::read(report[0], &exec_error, sizeof exec_error);
  while (got < 0 && errno == EINTR);
  ::close(report[0]);
  const BuildOutcome outcome = wait_for(child, build.time_limit);
  // Checked after wait_for(), so that the failed child is reaped too.
  if (got == static_cast<ssize_t>(sizeof exec_error)) return BuildOutcome::kCannotRun;
  return outcome;
}

// ---------------------------------------------------------------------------
// Reading the log

bool TexError::operator<(const TexError& other) const {
  // last_seen is left out here and in ==, so the same error met after different marks counts as
  // one.
  return std::tie(file, line, message) < std::tie(other.file, other.line, other.message);
}
bool TexError::operator==(const TexError& other) const {
  return file == other.file && line == other.line && message == other.message;
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string normal_name(std::string_view name) {
  while (name.size() > 2 && name.substr(0, 2) == "./") name.remove_prefix(2);
  return fs::path(std::string(name)).lexically_normal().string();
}

// A line `FILE:LINE: message` of -file-line-error, FILE holding a dot or a slash.
bool read_located_error(std::string_view line, TexError& error) {
  for (std::size_t colon = line.find(':'); colon != std::string_view::npos;
       colon = line.find(':', colon + 1)) {
    std::size_t i = colon + 1;
    while (i < line.size() && is_digit(line[i])) ++i;
    if (i == colon + 1 || i + 1 >= line.size() || line[i] != ':' || line[i + 1] != ' ') continue;
    const std::string_view file = line.substr(0, colon);
    if (file.find_first_of("./") == std::string_view::npos) return false;
    error.file = normal_name(file);
    error.line = std::strtoul(std::string(line.substr(colon + 1, i - colon - 1)).c_str(), nullptr, 10);
    error.message = std::string(line.substr(i + 2));
    return true;
  }
  return false;
}

bool is_fatal_message(std::string_view message) {
  return message.find("Emergency stop") != std::string_view::npos ||
         message.find("TeX capacity exceeded") != std::string_view::npos ||
         message.find("Fatal error occurred") != std::string_view::npos;
}

// `last_seen` is the identity of the last mark the log has shown executed so far.
void read_log_line(std::string_view line, BuildReport& report, unsigned long& last_seen) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
  const std::string_view seen(kSeenPrefix);
  if (line.substr(0, seen.size()) == seen) {
    // Kept by the caller from line to line, so that each error carries the mark before it, or 0
    // when there was none.
    last_seen = std::strtoul(std::string(line.substr(seen.size())).c_str(), nullptr, 10);
    report.seen.insert(last_seen);
    return;
  }
  TexError error;
  error.last_seen = last_seen;
  // This form names no place, so only the message and the last mark are filled in.
  if (line.size() > 2 && line.substr(0, 2) == "! ")
    error.message = std::string(line.substr(2));
  else if (!read_located_error(line, error))
    return;
  if (is_fatal_message(error.message)) report.fatal = true;
  report.errors.push_back(std::move(error));
}

}  // namespace

BuildReport read_build(const TexBuild& build) {
  BuildReport report;
  const fs::path out(build.output_directory);
  // A log that cannot be opened reads as empty text and so yields no errors; the verdict then
  // rests on the output files.
  std::ifstream log(out / (build.jobname + ".log"), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  std::size_t start = 0;
  unsigned long last_seen = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // The last line may lack its line end.
    if (end == std::string::npos) end = text.size();
    read_log_line(std::string_view(text).substr(start, end - start), report, last_seen);
    start = end + 1;
  }
  std::error_code ignored;
  // For a missing file file_size() returns the largest value, not 0, so the error code has to be
  // checked as well. An empty file does not count as output.
  for (const char* extension : kOutputExtensions)
    if (fs::file_size(out / (build.jobname + extension), ignored) > 0 && !ignored)
      report.output_made = true;
  if (!report.output_made) report.fatal = true;
  return report;
}
