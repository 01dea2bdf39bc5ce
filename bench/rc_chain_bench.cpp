/*
 * Measures the native "rc" challenge against a plain HMAC loop, counting rounds a second for both.
 */
#include <mbedtls/md.h>
#include <quorrin/native.h>

#include <string>

#include "bench/ratio.h"

namespace quorrin {
namespace {

// Goes into the request's `k` and bounds the reference loop, and both callables return it as their
// item count, so change it here alone.
constexpr int kRounds = 10'000;

/// A whole "rc" challenge against a loop over mbedTLS's one-shot HMAC. The ratio should be 1.7 or more.
void RcChainAgainstOneShotHmac(benchmark::State& state) {
  const std::string request =
      R"({"s":"00ff","n":"000102030405060708090a0b0c0d0e0f","k":)" + std::to_string(kRounds) + "}";
  const auto challenge = [&] {
    char* reply = nullptr;
    if (quorrin_nchal_rc(request.c_str(), &reply) != QUORRIN_STATUS_OK)
      state.SkipWithError("challenge refused");
    quorrin_free_string(reply);
    return kRounds;
  };

  const auto oneShotLoop = [sha256 = mbedtls_md_info_from_type(MBEDTLS_MD_SHA256)] {
    const uint8_t key[16] = {};
    uint8_t digest[32] = {};
    for (int round = 0; round < kRounds; ++round) {
      // The digest is both message and output, so each round depends on the one before and the
      // rounds must run in sequence.
      mbedtls_md_hmac(sha256, key, sizeof(key), digest, sizeof(digest), digest);
    }
    return kRounds;
  };

  measureRatio(state, challenge, oneShotLoop);
}
BENCHMARK(RcChainAgainstOneShotHmac)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
}  // namespace quorrin
