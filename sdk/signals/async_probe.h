#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/promise.h"
#include "platform/runtime.h"

namespace quorrin {

/// A fact that is slow to read, or must be read on a certain queue: keeps the last reading, and takes at
/// most one new one at a time. Safe to use from any thread; no call waits.
template <class T>
class QuorrinAsyncProbe {
 public:
  using Read = std::function<std::optional<T>()>;

  QuorrinAsyncProbe(Runtime& runtime, Queue& queue, Duration minInterval, Read read)
      : runtime_(runtime), queue_(queue), minInterval_(minInterval), read_(std::move(read)) {}

  /// The last reading, however old. A read that failed leaves nothing.
  std::optional<T> cached() const {
    const std::lock_guard lock(mutex_);
    return cached_;
  }

  /// Starts a run, or joins the one under way, and promises its end.
  Promise<> refresh() {
    const std::lock_guard lock(mutex_);
    return startOrJoin();
  }

  /// Starts a run unless the last began within the minimum interval. Only the very first run is worth
  /// waiting for, so only its end is promised.
  std::optional<Promise<>> refreshIfStale() {
    const std::lock_guard lock(mutex_);
    if (!done_) return startOrJoin();
    if (runtime_.now() - lastStart_ >= minInterval_) startOrJoin();
    return std::nullopt;
  }

 private:
  Promise<> startOrJoin() {
    if (!pending_) {
      pending_.emplace();
      lastStart_ = runtime_.now();
      queue_.post([this, run = *pending_] {
        complete(tryRead());
        run.resolve();
      });
    }
    return *pending_;
  }

  std::optional<T> tryRead() const {
    try {
      return read_();
    } catch (...) {
      return std::nullopt;
    }
  }

  void complete(std::optional<T> value) {
    const std::lock_guard lock(mutex_);
    cached_ = std::move(value);
    done_ = true;
    pending_.reset();
  }

  Runtime& runtime_;
  Queue& queue_;
  const Duration minInterval_;
  const Read read_;

  mutable std::mutex mutex_;
  std::optional<T> cached_;
  bool done_ = false;
  std::optional<Promise<>> pending_;
  Instant lastStart_{};
};

}  // namespace quorrin
