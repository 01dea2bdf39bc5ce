#pragma once

#include <deque>
#include <mutex>

#include "platform/runtime.h"

namespace quorrin {

/// Moves the app's calls to the main thread without reordering them: a call made on the main thread
/// runs at once, but only after those that other threads made before it. Calls that other threads make
/// in a burst share one turn of the main queue.
class OrderedCalls {
 public:
  explicit OrderedCalls(Runtime& runtime) : runtime_(runtime) {}

  void run(Work call);

 private:
  void runPending();
  Work takeNext();

  Runtime& runtime_;
  std::mutex mutex_;
  std::deque<Work> pending_;
  /// A turn of the main queue is on its way to run what is pending.
  bool isTurnPosted_ = false;
};

}  // namespace quorrin
