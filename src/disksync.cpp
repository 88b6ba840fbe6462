#include "disksync.h"

#include <signal.h>
#include <unistd.h>

#include <system_error>

void DiskSync::watch(int fd) {
  stop();
  fd_ = fd;
}

// The helper is made with every signal blocked, which it keeps: a signal of the user
// must reach the thread that blocks it around its own critical steps.
void DiskSync::request(long long total) {
  requested_ = total;
  if (!helper_.joinable()) {
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    try {
      helper_ = std::thread(&DiskSync::run, this, fd_);
    } catch (const std::system_error&) {
      fd_ = -1;  // no helper: the sync at the end does it all
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (fd_ < 0) return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_ = true;
  }
  wake_.notify_one();
}

void DiskSync::run(int fd) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return pending_ || stopping_; });
    if (!pending_) return;  // a sync asked for is made even when stopping
    pending_ = false;
    lock.unlock();
    bool synced = ::fdatasync(fd) == 0;
    lock.lock();
    if (!synced) failed_ = true;
  }
}

bool DiskSync::stop() {
  if (helper_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    helper_.join();
  }
  bool synced = !failed_;
  fd_ = -1;
  requested_ = 0;
  pending_ = stopping_ = failed_ = false;
  return synced;
}
