#pragma once

#include <string_view>

#include "platform/queue.h"
#include "platform/time.h"

namespace quorrin {

/// Queues and clocks. Safe to use from any thread.
class Runtime {
 public:
  virtual ~Runtime() = default;

  /// Runs work on the app's main thread, one item at a time, in the order posted.
  virtual Queue& main() = 0;
  /// Runs work side by side. An item may block: it holds up no other item and no timer.
  virtual Queue& background() = 0;
  /// Runs work off the main thread, one item at a time, in the order posted. One queue for each name.
  virtual Queue& serialQueue(std::string_view name) = 0;

  virtual bool isMainThread() const = 0;
  virtual Instant now() const = 0;
  virtual WallTime wallTime() const = 0;

  /// Runs `work` at once on the main thread, and posts it there from any other.
  void runOnMainThread(Work work) {
    if (isMainThread()) {
      work();
    } else {
      main().post(std::move(work));
    }
  }
};

/// The backend's runtime. Like every `system…()` object it is made on first use and never destroyed.
Runtime& systemRuntime();

}  // namespace quorrin
