#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <string>

#include "bench/ratio.h"
#include "sdk/client/pow_solver.h"

namespace quorrin {
namespace {

/// Runs the search on the benchmark's own thread, where the reference runs too.
class InlineQueue final : public Queue {
 public:
  void post(Work work) override { work(); }
  Timer postAfter(Duration, Work) override { return {}; }
};

/// Nonces a second against the 64-byte blocks a second of OpenSSL hashing one long buffer.
void PowSolverAgainstBulkSha256(benchmark::State& state) {
  constexpr std::size_t kBatch = 200'000;
  InlineQueue queue;
  QuorrinPowSolver solver(queue, kBatch);
  const std::string prefix(state.range(0), 'p');
  const std::string buffer(kBatch * 64, 'b');

  const auto search = [&] {
    solver.solve(prefix, /*bits=*/256);
    return kBatch;
  };
  const auto bulk = [&] {
    unsigned char digest[EVP_MAX_MD_SIZE];
    EVP_Digest(buffer.data(), buffer.size(), digest, nullptr, EVP_sha256(), nullptr);
    return kBatch;
  };
  measureRatio(state, search, bulk);
}

// At 56 the padding spills into a second block, and each nonce costs two.
BENCHMARK(PowSolverAgainstBulkSha256)
    ->ArgName("prefix")
    ->Arg(32)
    ->Arg(64)
    ->Arg(56)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorrin
