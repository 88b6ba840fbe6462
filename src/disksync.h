// Flushing a file to disk while it is still being written.
//
// A replaced file is synced to disk before it takes its target's place, and a sync
// waits for every byte written since the last one. For a file of many megabytes that
// wait is long, and the user sees it after the work is done. A DiskSync syncs the
// file's data from a helper thread each time another few megabytes have been
// written, so that the sync at the end waits only for the last of them. The writer
// never waits for the helper: it only tells it how far the file has got.
//
// The helper is started once the file passes its first step, so a small file never
// has one. It takes no signals; they stay with the thread that handles them.
#ifndef ZORVEN_DISKSYNC_H_
#define ZORVEN_DISKSYNC_H_

#include <condition_variable>
#include <mutex>
#include <thread>

class DiskSync {
 public:
  /// Bytes written between two syncs of the helper.
  static constexpr long long kStep = 4 << 20;

  DiskSync() = default;
  ~DiskSync() { stop(); }
  DiskSync(const DiskSync&) = delete;
  DiskSync& operator=(const DiskSync&) = delete;

  /// Syncs the open descriptor `fd` as it is written, from now until stop().
  void watch(int fd);
  /// The file now holds `total` bytes; the helper is woken when another step is in.
  void written(long long total) {
    if (fd_ >= 0 && total - requested_ >= kStep) request(total);
  }
  /// Ends the helper once the sync last asked for is made; call it before the
  /// descriptor is closed. False when a sync of the helper failed since watch():
  /// the system reports such an error once, so the sync at the end may not see it.
  bool stop();

 private:
  void request(long long total);
  void run(int fd);

  int fd_ = -1;
  long long requested_ = 0;  // the writer's side: the total last handed to the helper
  std::thread helper_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool pending_ = false;  // a sync is asked for that the helper has not begun
  bool stopping_ = false;
  bool failed_ = false;
};

#endif  // ZORVEN_DISKSYNC_H_
