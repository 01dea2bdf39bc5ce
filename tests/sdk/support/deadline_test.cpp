#include "sdk/support/deadline.h"

#include <gtest/gtest.h>

#include <new>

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

TEST(DeadlineTest, WorkWhoseResultCannotBeCopiedLosesToTheLimit) {
  /// Its copies, as where memory runs out.
  struct Result {
    Result() = default;
    explicit Result(bool copyable) : isCopyable(copyable) {}
    Result(Result&&) = default;
    Result(const Result& other) : isCopyable(other.isCopyable) {
      if (!isCopyable) throw std::bad_alloc();
    }
    Result& operator=(Result&&) = default;
    bool isCopyable = true;
  };
  FakeRuntime runtime;
  const Promise<Result> work;
  const auto race = withDeadline(runtime, 1s, work);
  EXPECT_THROW(work.resolve(Result(/*copyable=*/false)), std::bad_alloc);

  EXPECT_TRUE(runtime.wait(race).isCopyable);
  EXPECT_EQ(runtime.elapsed(), 1s);
}

}  // namespace
}  // namespace quorrin
