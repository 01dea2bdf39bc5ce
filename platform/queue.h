#pragma once

#include <coroutine>
#include <functional>
#include <utility>

#include "platform/time.h"

namespace quorrin {

using Work = std::function<void()>;

/// The way to call off delayed work. Dropping a timer does not cancel it.
class Timer {
 public:
  Timer() = default;
  explicit Timer(Work cancel) : cancel_(std::move(cancel)) {}

  /// Frees the work, which will not run unless it has already begun. Safe from any thread, at any time.
  void cancel() const {
    if (cancel_) cancel_();
  }

 private:
  Work cancel_;
};

/// A place to run work. Safe to use from any thread. Work never runs inside the call that posts it, and
/// an exception that leaves it is dropped.
class Queue {
 public:
  virtual ~Queue() = default;

  virtual void post(Work work) = 0;
  virtual Timer postAfter(Duration delay, Work work) = 0;

  /// A queue that can go away before the process does keeps track of its tasks, to destroy those left.
  virtual void taskStarted(std::coroutine_handle<> /*task*/) {}
  virtual void taskEnded(std::coroutine_handle<> /*task*/) {}
};

}  // namespace quorrin
