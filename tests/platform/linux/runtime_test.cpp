#include "platform/runtime.h"

#include <glib.h>
#include <gmock/gmock.h>

#include <atomic>
#include <cstdlib>
#include <latch>
#include <memory>
#include <numeric>
#include <semaphore>
#include <thread>
#include <vector>

#include "platform/crypto.h"
#include "platform/task.h"
#include "testing/main_loop.h"

namespace quorrin {
namespace {

TEST(RuntimeTest, SerialQueuesKeepTheirOrderAndSurviveWorkThatThrows) {
  Runtime& runtime = systemRuntime();
  std::vector<int> expected(1000);
  std::iota(expected.begin(), expected.end(), 0);

  for (Queue* queue : {&runtime.main(), &runtime.serialQueue("test")}) {
    std::vector<int> order;
    std::atomic<bool> done = false;
    runtime.background().post([&] {
      for (const int item : expected) {
        queue->post([&, item] {
          if (runtime.isMainThread() == (queue == &runtime.main())) order.push_back(item);
          throw item;
        });
      }
      queue->post([&] { done = true; });
    });
    ASSERT_TRUE(runMainLoopUntil([&] { return done.load(); }));
    EXPECT_EQ(order, expected);
  }
}

TEST(RuntimeTest, AMainLoopInsideAnItemStartsNoOtherItemAndLosesNone) {
  Queue& main = systemRuntime().main();
  std::vector<int> order;
  main.post([&] {
    main.post([&] { order.push_back(3); });
    while (g_main_context_iteration(nullptr, /*may_block=*/FALSE)) continue;
    order.push_back(1);
  });
  main.post([&] { order.push_back(2); });

  ASSERT_TRUE(runMainLoopUntil([&] { return order.size() == 3; }));
  EXPECT_THAT(order, testing::ElementsAre(1, 2, 3));
}

TEST(RuntimeTest, BlockedWorkHoldsUpNeitherOtherWorkNorATimer) {
  constexpr int kBlocked = 100;
  const auto release = std::make_shared<std::latch>(1);
  const auto started = std::make_shared<std::atomic<int>>();
  for (int i = 0; i < kBlocked; ++i) {
    systemRuntime().background().post([release, started] {
      ++*started;
      release->wait();
    });
  }
  ASSERT_TRUE(runMainLoopUntil([&] { return *started == kBlocked; }));

  systemRuntime().background().postAfter(1ms, [release] { release->count_down(); });
  EXPECT_TRUE(runMainLoopUntil([&] { return release->try_wait(); }));
}

TEST(RuntimeTest, TimersFireInOrderUnlessCancelledEvenWhenAlreadyDue) {
  Queue& main = systemRuntime().main();
  std::vector<int> fired;
  const auto held = std::make_shared<int>();
  main.postAfter(24h, [held] {}).cancel();
  EXPECT_EQ(held.use_count(), 1);

  const Timer overdue = main.postAfter(-1s, [&] { fired.push_back(0); });
  main.postAfter(1ms, [&] { fired.push_back(1); });
  main.postAfter(2ms, [&] { fired.push_back(2); });
  // Once a later timer has fired, the overdue one is waiting in the main queue.
  const auto later = std::make_shared<std::latch>(1);
  systemRuntime().background().postAfter(3ms, [later] { later->count_down(); });
  later->wait();
  overdue.cancel();

  ASSERT_TRUE(runMainLoopUntil([&] { return fired.size() >= 2; }));
  EXPECT_THAT(fired, testing::ElementsAre(1, 2));
}

Task<int> nap() {
  co_await sleepFor(10us);
  co_return systemRuntime().isMainThread() ? 0 : 1;
}

Task<> hop(std::stop_source source, int& finished) {
  int naps = co_await nap().on(systemRuntime().background());
  systemRuntime().background().post([source] { source.request_stop(); });
  try {
    co_await sleepFor(24h).on(systemRuntime().background());
  } catch (const Cancelled&) {
    if (systemRuntime().isMainThread()) finished += naps;
  }
}

TEST(RuntimeTest, TasksHopBetweenThreadsAndAreCancelledFromAThird) {
  constexpr int kTasks = 500;
  int finished = 0;
  for (int i = 0; i < kTasks; ++i) {
    const std::stop_source source;
    spawn(systemRuntime().main(), hop(source, finished), source.get_token());
  }
  EXPECT_TRUE(runMainLoopUntil([&] { return finished == kTasks; }));
}

void keepBusy() {
  crypto::agreeX25519(crypto::randomBytes(32));
  systemRuntime().background().post(keepBusy);
}

TEST(RuntimeDeathTest, AProcessCanExitWithWorkInFlight) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto exitWhileBusy = [] {
    static std::binary_semaphore started(0);
    crypto::randomBytes(1);  // as in an app that used OpenSSL first, whose clean-up then runs at exit
    for (int i = 0; i < 8; ++i) systemRuntime().background().post(keepBusy);
    systemRuntime().main().postAfter(1h, [] {});
    systemRuntime().serialQueue("stuck").post([] {
      started.release();
      std::this_thread::sleep_for(1h);
    });
    started.acquire();
    std::exit(0);
  };
  EXPECT_EXIT(exitWhileBusy(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quorrin
