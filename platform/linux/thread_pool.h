#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

#include "platform/queue.h"

namespace quorrin {

/// Threads that come and go with the load, so that work never waits behind work that blocks.
/// Its threads are detached: a pool must never be destroyed.
class ThreadPool {
 public:
  void post(Work work);

  /// Starts no more work, and gives what is running `grace` to finish.
  void stop(Duration grace);

 private:
  void serve();

  std::mutex mutex_;
  std::condition_variable workArrived_;
  std::condition_variable workEnded_;
  std::deque<Work> pending_;
  std::size_t threads_ = 0;
  std::size_t busy_ = 0;
  bool stopped_ = false;
};

}  // namespace quorrin
