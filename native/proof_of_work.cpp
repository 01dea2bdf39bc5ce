#include <quorrin/native.h>

#include <bit>
#include <charconv>
#include <iterator>

#include "native/prefix_hasher.h"

namespace quorrin::native {
namespace {

constexpr int64_t kNoNonce = -1;
constexpr uint32_t kDigestBits = 256;
constexpr size_t kMaxNonceDigits = 20;

uint32_t leading_zero_bits(const Digest& digest) {
  uint32_t bits = 0;
  for (uint8_t byte : digest) {
    bits += std::countl_zero(byte);
    if (byte != 0) break;
  }
  return bits;
}

}  // namespace
}  // namespace quorrin::native

using namespace quorrin::native;

int64_t quorrin_pow_solve(const char* challenge, uint32_t zero_bits, uint64_t max_iterations) {
  PrefixHasher hasher;
  if (!challenge || zero_bits > kDigestBits || !hasher.start(challenge)) return kNoNonce;

  for (uint64_t nonce = 0; nonce < max_iterations; ++nonce) {
    char digits[kMaxNonceDigits];
    char* end = std::to_chars(digits, std::end(digits), nonce).ptr;
    Digest digest;
    if (!hasher.hash({digits, end}, digest)) return kNoNonce;
    if (leading_zero_bits(digest) >= zero_bits) return static_cast<int64_t>(nonce);
  }
  return kNoNonce;
}
