#pragma once

#include <coroutine>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/runtime.h"
#include "platform/task.h"

namespace quorrin {

/// Every queue on the test's own thread, under a clock that only the test moves. Work runs in the order
/// of its due time and then of its posting, so a test goes the same way each time. The test's own code
/// counts as the main thread.
///
/// Declare it before whatever uses it: tasks that are still waiting are destroyed with it.
class FakeRuntime final : public Runtime {
 public:
  FakeRuntime() = default;
  ~FakeRuntime() override;

  Queue& main() override { return main_; }
  Queue& background() override { return background_; }
  Queue& serialQueue(std::string_view name) override;
  bool isMainThread() const override { return running_ == nullptr || running_ == &main_; }
  Instant now() const override { return now_; }
  WallTime wallTime() const override { return wallAtStart_ + elapsed(); }

  /// How far the clock has moved.
  Duration elapsed() const { return now_.time_since_epoch(); }
  /// Sets the user's clock without moving time.
  void setWallTime(WallTime time) { wallAtStart_ = time - elapsed(); }

  /// Runs the next item that is due within `limit`, moving the clock to it. False when there is none.
  bool step(Duration limit = 0s);
  /// Runs everything that is due now.
  void settle() { advance(0s); }
  /// Moves the clock, and runs what falls due on the way. From inside a work item this is how to block:
  /// the item's own queue waits while the others go on.
  void advance(Duration duration);

  /// Moves the clock no further than needed for `promise` to be resolved, and gives its value.
  template <class T>
  T wait(const Promise<T>& promise) {
    const auto value = std::make_shared<std::optional<T>>();
    promise.then([value](const T& resolved) { value->emplace(resolved); });
    while (!*value) stepOrThrow();
    return std::move(**value);
  }

  /// Runs `task` to its end, off the main thread unless it is `on(main())`. Gives or throws what it does.
  template <class T>
  T run(Task<T> task, std::stop_token stop = {}) {
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<T>, std::monostate, T>> result;
    wait(spawn(background_, capture(std::move(task), result, failure), std::move(stop)));
    if (failure) std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>) return std::move(*result);
  }

  /// Tasks that have been spawned and have not ended.
  std::size_t liveTasks() const { return tasks_.size(); }

 private:
  class FakeQueue final : public Queue {
   public:
    FakeQueue(FakeRuntime& runtime, bool isSerial) : runtime_(runtime), isSerial_(isSerial) {}

    void post(Work work) override { postAfter(0s, std::move(work)); }
    Timer postAfter(Duration delay, Work work) override;
    void taskStarted(std::coroutine_handle<> task) override { runtime_.tasks_.insert(task); }
    void taskEnded(std::coroutine_handle<> task) override { runtime_.tasks_.erase(task); }

    bool isBlocked() const { return isSerial_ && isBusy_; }
    void run(const Work& work);

   private:
    FakeRuntime& runtime_;
    bool isSerial_;
    bool isBusy_ = false;
  };

  struct Item {
    FakeQueue* queue;
    Work work;
  };

  template <class T, class Result>
  static Task<> capture(Task<T> task, std::optional<Result>& result, std::exception_ptr& failure) {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await task;
      } else {
        result.emplace(co_await task);
      }
    } catch (...) {
      failure = std::current_exception();
    }
  }

  void stepOrThrow();

  Instant now_{};
  WallTime wallAtStart_{1'800'000'000s};
  std::uint64_t posted_ = 0;
  std::map<std::pair<Instant, std::uint64_t>, Item> items_;
  std::set<std::coroutine_handle<>> tasks_;
  FakeQueue main_{*this, true};
  FakeQueue background_{*this, false};
  std::map<std::string, FakeQueue> serialQueues_;
  const FakeQueue* running_ = nullptr;
};

}  // namespace quorrin
