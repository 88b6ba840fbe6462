// Syncing a file in the background as it is written: when the helper runs, and how
// a failed sync of it is reported.
#include "disksync.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace {

// The threads of this process.
std::size_t threads() {
  std::size_t count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)task;
    ++count;
  }
  return count;
}

// The threads of this process once a thread that was joined is gone: the kernel may
// list an ended thread for a moment after the join returns.
std::size_t threads_after_join(std::size_t expected) {
  for (int tries = 0; tries < 200 && threads() != expected; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return threads();
}

class Pipe {
 public:
  Pipe() { EXPECT_EQ(::pipe(ends_), 0); }
  ~Pipe() {
    ::close(ends_[0]);
    ::close(ends_[1]);
  }
  int writing_end() const { return ends_[1]; }

 private:
  int ends_[2] = {-1, -1};
};

TEST(DiskSync, TheHelperRunsOnlyFromTheFirstStepUntilStop) {
  std::string name = std::filesystem::temp_directory_path() / ("zorven-sync-" + std::to_string(::getpid()));
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  const std::size_t before = threads();
  DiskSync sync;
  sync.watch(fd);
  sync.written(DiskSync::kStep - 1);
  EXPECT_EQ(threads(), before) << "a small file has no helper";
  sync.written(DiskSync::kStep);
  EXPECT_EQ(threads(), before + 1);
  sync.written(3 * DiskSync::kStep);
  EXPECT_EQ(threads(), before + 1) << "one helper for the whole file";
  EXPECT_TRUE(sync.stop());
  EXPECT_EQ(threads_after_join(before), before);
  EXPECT_TRUE(sync.stop()) << "stopping again changes nothing";
  ::close(fd);
  ::unlink(name.c_str());
}

TEST(DiskSync, AFailedSyncOfTheHelperIsReportedOnceByStop) {
  Pipe pipe;  // a pipe cannot be synced
  DiskSync sync;
  sync.watch(pipe.writing_end());
  sync.written(DiskSync::kStep);
  EXPECT_FALSE(sync.stop()) << "the sync asked for is made before the helper ends";
  sync.watch(pipe.writing_end());
  sync.written(DiskSync::kStep / 2);
  EXPECT_TRUE(sync.stop()) << "a new watch starts without the old failure";
}

}  // namespace
