/*
 * Runs the tool in a child process and collects what it wrote and left behind. run_zorven makes a
 * new directory, writes the given files, runs the prepare commands, starts the tool through
 * run_child, runs the inspect commands, and reads the files back before it removes the directory.
 * Output of the tool and of the inspect commands goes to files beside the directory, so files_in
 * does not report it as files of the run. Failures to set up a run throw, while
 * expect_program_cases turns wrong results into test failures.
 */
#include "run_zorven.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

void write_files(const fs::path& dir, const Files& files) {
  for (const auto& [name, bytes] : files) {
    fs::path path = dir / name;
    // A name may hold directories, as in "dicts/a.txt"; for a plain name the parent is dir itself
    // and nothing is made.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
}


// The tool's two streams go to files beside the directory, not into it.
RunResult run_child(const fs::path& dir, const std::vector<std::string>& args,
              const RunOptions& options) {
  const char* wrapper = std::getenv("ZORVEN_TEST_WRAPPER");  // e.g. valgrind
  std::vector<std::string> command;
  if (wrapper && *wrapper) {
    // The wrapper is split at blanks without regard to quotes, and its words come before the
    // tool's name.
    std::istringstream words(wrapper);
    for (std::string word; words >> word;) command.push_back(word);
  }
  command.push_back(options.hooks.empty() ? ZORVEN_BINARY : ZORVEN_HOOKED_BINARY);
  command.insert(command.end(), args.begin(), args.end());

  // The user is looked up before the fork, so that an unknown name throws in the test process.
  uid_t user_id = 0;
  gid_t group_id = 0;
  if (!options.user.empty()) {
    const passwd* user = getpwnam(options.user.c_str());
    if (!user) throw std::runtime_error("no user " + options.user);
    user_id = user->pw_uid;
    group_id = user->pw_gid;
  }
  const std::string err_path = dir.string() + ".err";
  const std::string out_path = dir.string() + ".out";
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork");
  if (child == 0) {
    // The streams are opened before the user changes: the other user could not open these files of
    // mode 0600, but open descriptors stay usable.
    int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err_fd < 0 || out_fd < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(err_fd, 2);
    dup2(out_fd, 1);
    // Groups go first and the user last, because a process that has given up root may no longer
    // change its groups.
    if (!options.user.empty() &&
        (setgroups(0, nullptr) != 0 || setgid(group_id) != 0 || setuid(user_id) != 0))
      _exit(126);
    // putenv keeps the pointer instead of copying, which is fine as the strings in options live
    // until execvp.
    for (const std::string& hook : options.hooks) putenv(const_cast<char*>(hook.c_str()));
    for (const std::string& variable : options.environment)
      putenv(const_cast<char*>(variable.c_str()));
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  RunResult run;
  // A tool killed by a signal has no exit status and gives -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = file_bytes(err_path);
  run.out = file_bytes(out_path);
  fs::remove(err_path);
  fs::remove(out_path);
  return run;
}

}  // namespace

RunResult run_zorven(const std::vector<std::string>& args, const Files& files,
               const RunOptions& options) {
  // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
  std::string pattern = (fs::temp_directory_path() / "zorven-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  fs::path dir = pattern;
  write_files(dir, files);
  if (!options.prepare.empty()) {
    std::string command = "cd '" + dir.string() + "' && " + options.prepare;
    if (std::system(command.c_str()) != 0) throw std::runtime_error("prepare: " + command);
  }
  // mkdtemp gives access to the owner alone.
  if (!options.user.empty()) fs::permissions(dir, fs::perms::all);
  RunResult run = run_child(dir, args, options);
  if (!options.inspect.empty()) {
    const std::string output = dir.string() + ".inspected";
    std::string command = "cd '" + dir.string() + "' && (" + options.inspect + ") >'" + output + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("inspect: " + command);
    run.inspected = file_bytes(output);
    fs::remove(output);
  }
  run.files = files_in(dir);
  // The commands may have locked a directory, which would stop remove_all.
  std::system(("chmod -R u+rwx '" + dir.string() + "' 2>/dev/null").c_str());
  fs::remove_all(dir);
  return run;
}

bool can_run_as(const std::string& user) { return geteuid() == 0 && getpwnam(user.c_str()) != nullptr; }

void expect_program_cases(const std::vector<ProgramCase>& cases) {
  for (const ProgramCase& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult run = run_zorven(c.args, c.files, c.options);
    if (c.err) {
      EXPECT_EQ(run.err, *c.err);
    }
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, "");
    if (c.after) {
      EXPECT_EQ(run.files, *c.after);
    }
    EXPECT_EQ(run.inspected, c.inspected);
    for (const auto& [name, bytes] : c.expected) {
      auto file = run.files.find(name);
      if (file == run.files.end()) {
        ADD_FAILURE() << name << " is missing";
      } else {
        EXPECT_EQ(file->second, bytes) << name;
      }
    }
    for (const std::string& name : c.absent) EXPECT_EQ(run.files.count(name), 0u) << name << " is there";
    if (c.check) c.check(run);
  }
}

std::function<void(const RunResult&)> err_ends_with(const std::string& tail) {
  return [tail](const RunResult& run) {
    // The length is tested first, since the subtraction would wrap around for a shorter text.
    EXPECT_TRUE(run.err.size() >= tail.size() && run.err.compare(run.err.size() - tail.size(), tail.size(), tail) == 0)
        << run.err << "does not end with\n" << tail;
  };
}

std::string dos(const std::string& text) {
  std::string converted;
  for (char c : text) {
    if (c == '\n') converted += '\r';
    converted += c;
  }
  return converted;
}

std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

Files files_in(const fs::path& dir) {
  Files files;
  for (const auto& item : fs::recursive_directory_iterator(dir)) {
    // Links are tested first because is_regular_file follows them.
    if (item.is_symlink() || !item.is_regular_file()) continue;
    files[fs::relative(item.path(), dir).string()] = file_bytes(item.path());
  }
  return files;
}
