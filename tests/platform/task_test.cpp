/*
 * Checks how coroutine tasks resume, fail, get cancelled and share results, all on a fake runtime
 * whose clock moves without real waiting. Tasks are lazy values handed to spawn() or to the
 * runtime's run(), and promises connect them with callbacks. run() passes a task's exception on to
 * the test, whereas wait() on a spawned task that failed gives a default value.
 */
#include "platform/task.h"

#include <gmock/gmock.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/fakes/fake_runtime.h"

namespace quorrin {
namespace {

using testing::ElementsAre;

class TaskTest : public testing::Test {
 protected:
  Task<bool> isOnMain() { co_return runtime.isMainThread(); }

  Task<int> answerAfter(Duration delay) {
    co_await sleepFor(delay);
    co_return 42;
  }

  // Sleeps first, so that the exception leaves a coroutine that has been suspended and resumed.
  Task<int> fail() {
    co_await sleepFor(1s);
    throw std::runtime_error("failed");
  }

  FakeRuntime runtime;
};

TEST_F(TaskTest, GoesOnWhereItWasWhateverItAwaited) {
  // Kept in a variable because a coroutine lambda reads its captures through the closure, which
  // must outlive the running task.
  const auto task = [this]() -> Task<std::vector<bool>> {
    std::vector<bool> onMain;
    onMain.push_back(co_await isOnMain());
    // Only the awaited task moves to the background. The check on the next line shows that the
    // awaiting one is back on the main thread.
    onMain.push_back(co_await isOnMain().on(runtime.background()));
    onMain.push_back(runtime.isMainThread());

    const auto elsewhere = runOn(runtime.serialQueue("other"), [this] { return runtime.isMainThread(); });
    onMain.push_back(co_await elsewhere);
    onMain.push_back(runtime.isMainThread());
    co_return onMain;
  };
  EXPECT_THAT(runtime.wait(spawn(runtime.main(), task())), ElementsAre(true, false, true, false, true));
}

TEST_F(TaskTest, AFailureReachesTheAwaitingTaskAndNobodyElse) {
  EXPECT_THROW(runtime.run(fail().on(runtime.main())), std::runtime_error);
  EXPECT_EQ(runtime.wait(spawn(runtime.main(), fail())), 0);
  // Throws an int, which is no std::exception, so a handler for that type alone would miss it.
  EXPECT_EQ(runtime.wait(runOn(runtime.background(), []() -> int { throw 1; })), 0);
}

TEST_F(TaskTest, CancellingWakesASleepAtOnceAndFreesItsTimer) {
  std::stop_source source;
  runtime.main().postAfter(2s, [&] { source.request_stop(); });
  // The first sleep is under way when the stop comes at 2s. The second starts with a token already
  // stopped and must take no time, which is why the clock still reads 2s afterwards.
  EXPECT_THROW(runtime.run(answerAfter(24h).on(runtime.main()), source.get_token()), Cancelled);
  EXPECT_THROW(runtime.run(answerAfter(24h), source.get_token()), Cancelled);
  EXPECT_EQ(runtime.elapsed(), 2s);
  // Looks 48h ahead, past the end of both 24h sleeps, so a timer left behind would be found.
  EXPECT_FALSE(runtime.step(48h));
}

TEST_F(TaskTest, ChildrenRunSideBySide) {
  const auto task = [this]() -> Task<int> {
    const auto first = spawn(runtime.background(), answerAfter(3s));
    const auto second = spawn(runtime.background(), answerAfter(2s));
    const int sum = co_await first;
    co_return sum + co_await second;
  };
  EXPECT_EQ(runtime.run(task()), 84);
  // Side by side the sleeps of 3s and 2s take 3s, where one after the other they would take 5s.
  // The second child has already ended when it is awaited.
  EXPECT_EQ(runtime.elapsed(), 3s);
  EXPECT_EQ(runtime.liveTasks(), 0);
}

TEST_F(TaskTest, APromiseGivesItsFirstValueToEarlyAndLateWaiters) {
  const Promise<std::string> promise;
  const auto waiter = [&]() -> Task<std::string> { co_return co_await promise; };
  const auto early = spawn(runtime.main(), waiter());
  // Lets the early waiter reach its co_await, so that it really waits before the promise has a
  // value.
  runtime.settle();

  EXPECT_TRUE(promise.resolve("first"));
  EXPECT_FALSE(promise.resolve("second"));
  EXPECT_EQ(runtime.wait(early), "first");
  EXPECT_EQ(runtime.run(waiter()), "first");
}

TEST_F(TaskTest, ACallbackThatThrowsKeepsNoneOfThoseAfterItFromRunning) {
  const Promise<std::string> promise;
  std::vector<std::string> heard;
  const auto waiter = [&]() -> Task<std::string> { co_return co_await promise; };
  promise.then([](const std::string&) { throw std::bad_alloc(); });
  const auto awaited = spawn(runtime.main(), waiter());
  // Registers the waiting task between the two callbacks that throw, so it has one on either side.
  runtime.settle();
  promise.then([](const std::string&) { throw std::runtime_error("second"); });
  promise.then([&](const std::string& value) { heard.push_back(value); });

  // Of the two exceptions the first one reaches the caller, and only after the remaining callbacks
  // have run.
  EXPECT_THROW(promise.resolve("value"), std::bad_alloc);
  EXPECT_THAT(heard, ElementsAre("value"));
  EXPECT_EQ(runtime.wait(awaited), "value");
}

TEST(FakeRuntimeTest, DestroysTheTasksThatStillWait) {
  const auto held = std::make_shared<int>();
  // The pointer is a parameter and not a capture, so the coroutine's frame owns a copy. The use
  // count thus tells whether the frame still exists: 2 while it waits, 1 once the runtime has
  // destroyed it.
  const auto waitForever = [](std::shared_ptr<int>) -> Task<> {
    const Promise<> never;
    co_await never;
  };
  {
    FakeRuntime runtime;
    spawn(runtime.main(), waitForever(held));
    runtime.settle();
    EXPECT_EQ(held.use_count(), 2);
  }
  EXPECT_EQ(held.use_count(), 1);
}

}  // namespace
}  // namespace quorrin
