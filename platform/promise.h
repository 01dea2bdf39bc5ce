#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/queue.h"

namespace quorrin {

/// A value that arrives once, from whichever side is first, for any number of waiters. It is the SDK's
/// once-gate, its wait group and its bridge from callbacks to tasks.
///
/// Copies share one state. Safe to use from any thread.
template <class T = std::monostate>
class Promise {
 public:
  using Callback = std::function<void(const T&)>;

  /// The first call settles the value and returns true; every later one does nothing. A callback that
  /// throws keeps none of the others from running: the first exception is thrown again after the last.
  bool resolve(T value = {}) const {
    const auto state = state_;  // a callback may destroy this handle
    std::vector<Callback> callbacks;
    {
      const std::lock_guard lock(state->mutex);
      if (state->value) return false;
      state->value.emplace(std::move(value));
      callbacks.swap(state->callbacks);
    }
    std::exception_ptr failure;
    for (const auto& callback : callbacks) {
      try {
        callback(*state->value);
      } catch (...) {
        if (!failure) failure = std::current_exception();
      }
    }
    if (failure) std::rethrow_exception(failure);
    return true;
  }

  /// Calls back on the thread that resolves, or at once when the value is there.
  void then(Callback callback) const {
    const auto state = state_;
    {
      const std::lock_guard lock(state->mutex);
      if (!state->value) return state->callbacks.push_back(std::move(callback));
    }
    callback(*state->value);
  }

  /// A task waits for the value even when cancelled, and goes on in a later turn of its own queue.
  auto operator co_await() const { return Awaiter(*this); }

 private:
  struct State {
    std::mutex mutex;
    std::optional<T> value;
    std::vector<Callback> callbacks;
  };

  class Awaiter : public std::suspend_always {
   public:
    explicit Awaiter(Promise promise) : promise_(std::move(promise)) {}

    /// A task that its queue cannot take back, for want of memory, would wait for good: the app ends
    /// instead, as where any C++ program runs out.
    template <class Frame>
    void await_suspend(std::coroutine_handle<Frame> waiter) {
      promise_.then(
          [waiter, queue = waiter.promise().context.queue](const T&) noexcept { queue->post(waiter); });
    }

    T await_resume() const { return *promise_.state_->value; }

   private:
    Promise promise_;
  };

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

/// A promise whose value is already there.
template <class T>
Promise<T> resolved(T value = {}) {
  Promise<T> promise;
  promise.resolve(std::move(value));
  return promise;
}

/// Posts `work` to `queue` at once and promises its result. Work that throws gives an empty result.
template <class Function, class Result = std::invoke_result_t<Function&>>
Promise<Result> runOn(Queue& queue, Function work) {
  Promise<Result> promise;
  queue.post([promise, work = std::move(work)]() mutable {
    try {
      promise.resolve(work());
    } catch (...) {
      promise.resolve();
    }
  });
  return promise;
}

}  // namespace quorrin
