// Work done on a thread of its own while the thread that starts it goes on.
//
// A Worker runs one function on a new thread. The thread is made with every signal
// blocked, which it keeps: the user's signals reach the main thread, which blocks
// them around its own critical steps. What the function throws is kept and thrown
// again by finish(), on the thread that waits, so that a want of memory ends the
// run there as it does everywhere. When no thread can be made, the function runs at
// once, in the constructor, on the calling thread.
//
// The function must not end the run itself; it leaves failures to the thread that
// waits for it. A run that ends (exit) while a worker runs waits for the worker
// first, so that no worker runs while the process takes down its static objects.
#ifndef ZORVEN_WORKER_H_
#define ZORVEN_WORKER_H_

#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class Worker {
 public:
  /// Starts `work`; throws only what making the thread may throw (std::bad_alloc).
  explicit Worker(std::function<void()> work);
  /// Waits for the work; what it threw is dropped.
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  /// Waits for the work to end, then throws again what it threw, once.
  void finish();

 private:
  // Makes the thread; false when the system has none to give.
  bool start_thread();
  void run();
  // Waits for the thread, if there is one.
  void join();
  // Waits for the thread of every worker not yet waited for: at the end of the run.
  static void join_live();

  static std::mutex live_mutex_;
  static std::vector<Worker*> live_;

  std::function<void()> work_;
  std::exception_ptr thrown_;
  std::thread thread_;
};

#endif  // ZORVEN_WORKER_H_
