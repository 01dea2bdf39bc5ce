#include "sdk/support/deadline.h"

#include <gtest/gtest.h>

#include "testing/fakes/fake_runtime.h"

namespace quorrin {
namespace {

TEST(DeadlineTest, WorkInTimeWinsAndLeavesNoTimer) {
  FakeRuntime runtime;
  const auto work = runOn(runtime.background(), [] { return std::optional(7); });
  EXPECT_EQ(runtime.wait(withDeadline(runtime, 1s, work)), 7);
  EXPECT_FALSE(runtime.step(1h));
}

TEST(DeadlineTest, LateWorkRunsToItsEndAndIsDropped) {
  FakeRuntime runtime;
  const auto work = runOn(runtime.serialQueue("slow"), [&] {
    runtime.advance(5s);
    return std::optional(7);
  });
  const auto race = withDeadline(runtime, 1s, work);
  Duration decidedAt{};
  race.then([&](const auto&) { decidedAt = runtime.elapsed(); });

  EXPECT_EQ(runtime.wait(work), 7);
  EXPECT_EQ(runtime.wait(race), std::nullopt);
  EXPECT_EQ(decidedAt, 1s);
}

}  // namespace
}  // namespace quorrin
