#include "sdk/client/pow_solver.h"

#include <gtest/gtest.h>
#include <quorrin/native.h>

#include <future>

#include "platform/runtime.h"
#include "testing/fakes/fake_runtime.h"

namespace quorrin {
namespace {

TEST(PowSolverTest, FindsTheSameSmallestNonceAsThePlainSearchForEveryPrefixLength) {
  FakeRuntime runtime;
  QuorrinPowSolver solver(runtime.background());
  for (std::string prefix; prefix.size() <= 200; prefix += static_cast<char>('a' + prefix.size() % 26)) {
    // Ten bits take about a thousand nonces, so their text grows across each block boundary in turn.
    EXPECT_EQ(runtime.wait(solver.solve(prefix, 10)),
              std::to_string(quorrin_pow_solve(prefix.c_str(), 10, 1 << 30)))
        << prefix.size();
  }
}

TEST(PowSolverTest, KeepsToItsLimitsAndForgetsAnEarlierCancel) {
  FakeRuntime runtime;
  const std::uint64_t nonce = quorrin_pow_solve("limit", 8, 1 << 30);
  QuorrinPowSolver justShort(runtime.background(), nonce);
  QuorrinPowSolver justEnough(runtime.background(), nonce + 1);
  justEnough.cancel();

  EXPECT_EQ(runtime.wait(justShort.solve("limit", 8)), std::nullopt);
  EXPECT_EQ(runtime.wait(justEnough.solve("limit", 8)), std::to_string(nonce));
  EXPECT_EQ(runtime.wait(justEnough.solve("limit", -5)), "0");
  EXPECT_EQ(runtime.wait(justEnough.solve("limit", (std::int64_t{1} << 32) + 1)), std::nullopt);
}

TEST(PowSolverTest, CancelEndsASearchThatWouldNeverEnd) {
  static auto& solver = *new QuorrinPowSolver(systemRuntime().background(), UINT64_MAX);
  const auto ended = std::make_shared<std::promise<bool>>();
  solver.solve("endless", 257).then([ended](const auto& nonce) { ended->set_value(nonce.has_value()); });
  systemRuntime().background().postAfter(5ms, [] { solver.cancel(); });
  EXPECT_FALSE(ended->get_future().get());
}

}  // namespace
}  // namespace quorrin
