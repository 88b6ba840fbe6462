#include "worker.h"

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// Blocks every signal of the calling thread for its scope; a thread made in it
// starts so.
class AllSignalsBlocked {
 public:
  AllSignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before_);
  }
  ~AllSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  AllSignalsBlocked(const AllSignalsBlocked&) = delete;
  AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;

 private:
  sigset_t before_;
};

}  // namespace

// The workers whose thread has not been waited for. A run that ends waits for them
// all; the handler is registered after these objects are made, so it runs before
// they are taken down.
std::mutex Worker::live_mutex_;
std::vector<Worker*> Worker::live_;

Worker::Worker(std::function<void()> work) : work_(std::move(work)) {
  static const bool waits_at_exit = std::atexit(join_live) == 0;
  static_cast<void>(waits_at_exit);
  if (!start_thread()) run();
}

Worker::~Worker() { join(); }

void Worker::finish() {
  join();
  if (!thrown_) return;
  std::exception_ptr thrown = std::move(thrown_);
  thrown_ = nullptr;
  std::rethrow_exception(thrown);
}

bool Worker::start_thread() {
  std::lock_guard<std::mutex> lock(live_mutex_);
  live_.reserve(live_.size() + 1);
  AllSignalsBlocked blocked;
  try {
    thread_ = std::thread(&Worker::run, this);
  } catch (const std::system_error&) {
    return false;
  }
  live_.push_back(this);
  return true;
}

void Worker::run() {
  try {
    work_();
  } catch (...) {
    thrown_ = std::current_exception();
  }
}

void Worker::join() {
  if (!thread_.joinable()) return;
  thread_.join();
  std::lock_guard<std::mutex> lock(live_mutex_);
  live_.erase(std::find(live_.begin(), live_.end(), this));
}

void Worker::join_live() {
  std::lock_guard<std::mutex> lock(live_mutex_);
  for (Worker* worker : live_) worker->thread_.join();
  live_.clear();
}
