#pragma once

#include <coroutine>
#include <exception>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/promise.h"
#include "platform/queue.h"

namespace quorrin {

/// Thrown by a wait that cancellation cut short.
class Cancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "cancelled"; }
};

/// Where a task runs, and whether it is still wanted. A task hands it on to every task it awaits.
struct TaskContext {
  Queue* queue = nullptr;
  std::stop_token stop;
};

namespace detail {

template <class T>
struct TaskResult {
  void return_value(T result) { value.emplace(std::move(result)); }
  T take() { return std::move(*value); }

  std::optional<T> value;
};

template <>
struct TaskResult<void> {
  void return_void() {}
  void take() {}
};

}  // namespace detail

/// A coroutine that starts when it is awaited or handed to `spawn`. It stays on its queue: whatever it
/// awaits, it goes on where it was.
///
/// A task outlives the temporaries of the call that made it, so it takes its arguments by value unless
/// every caller awaits it on the spot. And g++ 12 destroys twice an aggregate or a capturing lambda that
/// is made inside a `co_await` expression: name those on the line before.
template <class T = void>
class [[nodiscard]] Task {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Task& operator=(Task&&) = delete;
  ~Task() {
    if (handle_) handle_.destroy();
  }

  /// Runs this task on `queue`. The task that awaits it still goes on on its own.
  Task on(Queue& queue) && {
    handle_.promise().context.queue = &queue;
    return std::move(*this);
  }

  bool await_ready() const { return false; }

  template <class Frame>
  std::coroutine_handle<> await_suspend(std::coroutine_handle<Frame> caller) {
    const TaskContext& outer = caller.promise().context;
    promise_type& self = handle_.promise();
    self.caller = caller;
    self.callerQueue = outer.queue;
    self.context.stop = outer.stop;
    if (!self.context.queue) self.context.queue = outer.queue;
    return transfer(handle_, outer.queue, self.context.queue);
  }

  T await_resume() {
    if (auto failure = std::exchange(handle_.promise().failure, nullptr)) std::rethrow_exception(failure);
    return handle_.promise().take();
  }

  struct promise_type : detail::TaskResult<T> {
    struct ReturnToCaller : std::suspend_always {
      std::coroutine_handle<> await_suspend(Handle finished) noexcept {
        const promise_type& self = finished.promise();
        return transfer(self.caller, self.context.queue, self.callerQueue);
      }
    };

    // Without a constructor the compiler would try to fill the fields from the coroutine's arguments.
    promise_type() = default;

    Task get_return_object() { return Task(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() { return {}; }
    ReturnToCaller final_suspend() noexcept { return {}; }
    void unhandled_exception() { failure = std::current_exception(); }

    TaskContext context;
    std::coroutine_handle<> caller;
    Queue* callerQueue = nullptr;
    std::exception_ptr failure;
  };

 private:
  explicit Task(Handle handle) : handle_(handle) {}

  static std::coroutine_handle<> transfer(std::coroutine_handle<> next, Queue* from, Queue* to) {
    if (from == to) return next;
    to->post(next);
    return std::noop_coroutine();
  }

  Handle handle_;
};

namespace detail {

/// The outermost frame of a spawned task, which frees itself at its end.
struct RootTask {
  struct promise_type {
    ~promise_type() { context.queue->taskEnded(std::coroutine_handle<promise_type>::from_promise(*this)); }

    RootTask get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_always initial_suspend() { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() {}

    promise_type() = default;
    TaskContext context;
  };

  std::coroutine_handle<promise_type> handle;
};

template <class T, class Result>
RootTask runToEnd(Task<T> task, Promise<Result> promise) {
  Result result{};
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
    } else {
      result = co_await task;
    }
  } catch (...) {
    // Nobody is left to tell: the promise gets the empty result.
  }
  promise.resolve(std::move(result));
}

class ContextReader : public std::suspend_always {
 public:
  template <class Frame>
  bool await_suspend(std::coroutine_handle<Frame> task) {
    context_ = &task.promise().context;
    return false;
  }

  const TaskContext& await_resume() const { return *context_; }

 private:
  const TaskContext* context_ = nullptr;
};

}  // namespace detail

/// Starts `task` in a later turn of `queue` and promises its result; a task that throws gives an empty
/// one. `stop` cancels it: pass the current task's token to make it a child of that task.
template <class T>
auto spawn(Queue& queue, Task<T> task, std::stop_token stop = {}) {
  Promise<std::conditional_t<std::is_void_v<T>, std::monostate, T>> promise;
  const auto root = detail::runToEnd(std::move(task), promise).handle;
  root.promise().context = {&queue, std::move(stop)};
  queue.taskStarted(root);
  queue.post(root);
  return promise;
}

/// `co_await currentTask()` gives the running task's `TaskContext`, without suspending it.
inline detail::ContextReader currentTask() { return {}; }

/// Throws `Cancelled` when the running task has been cancelled.
Task<> checkCancellation();

/// Waits for `delay`. Throws `Cancelled` as soon as the task is cancelled.
Task<> sleepFor(Duration delay);

}  // namespace quorrin
