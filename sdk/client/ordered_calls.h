#pragma once

#include <deque>
#include <mutex>

#include "platform/runtime.h"

namespace quorrin {

/// Moves the app's calls to the main thread without reordering them: a call made on the main thread
/// runs at once, but only after those that other threads made before it.
class OrderedCalls {
 public:
  explicit OrderedCalls(Runtime& runtime) : runtime_(runtime) {}

  void run(Work call);

 private:
  Work takeNext();

  Runtime& runtime_;
  std::mutex mutex_;
  std::deque<Work> pending_;
};

}  // namespace quorrin
