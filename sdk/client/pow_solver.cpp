#include "sdk/client/pow_solver.h"

#include <algorithm>
#include <bit>
#include <utility>
#include <vector>

#include "platform/crypto.h"
#include "platform/runtime.h"

namespace quorrin {
namespace {

using crypto::Sha256Block;
using crypto::Sha256State;

constexpr std::size_t kBlockSize = sizeof(Sha256Block);
constexpr Sha256State kInitialState{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

/// The message under test. The prefix's whole blocks are hashed once; the rest is kept padded, so that
/// the next nonce costs a changed digit and one compression, or two where the padding spills over.
class Candidate {
 public:
  Candidate(std::string_view prefix, char firstNonce) : prefixSize_(prefix.size()) {
    for (; prefix.size() >= kBlockSize; prefix.remove_prefix(kBlockSize)) {
      std::ranges::copy(prefix.substr(0, kBlockSize), tail_[0].begin());
      midstate_ = crypto::sha256Compress(midstate_, tail_[0]);
    }
    std::ranges::copy(prefix, tail_[0].begin());
    nonceStart_ = prefix.size();
    layOut({&firstNonce, 1});
  }

  Sha256State digest() const {
    const Sha256State state = crypto::sha256Compress(midstate_, tail_[0]);
    return spillsOver_ ? crypto::sha256Compress(state, tail_[1]) : state;
  }

  void advanceByTen() {
    const std::size_t last = nonceEnd_ - 1;
    for (std::size_t at = last; at-- > nonceStart_;) {
      if (++byte(at) <= '9') return;
      byte(at) = '0';
    }
    layOut("1" + std::string(last - nonceStart_, '0') + static_cast<char>(byte(last)));
  }

 private:
  std::uint8_t& byte(std::size_t at) { return tail_[at / kBlockSize][at % kBlockSize]; }

  /// Writes `nonce`, and behind it the padding and the message's length in bits.
  void layOut(std::string_view nonce) {
    std::size_t at = nonceStart_;
    for (const char digit : nonce) byte(at++) = digit;
    nonceEnd_ = at;
    byte(at++) = 0x80;

    const std::uint64_t bitCount = (prefixSize_ + nonce.size()) * 8;
    spillsOver_ = at + sizeof bitCount > kBlockSize;
    while (at < (spillsOver_ ? 2 : 1) * kBlockSize - sizeof bitCount) byte(at++) = 0;
    for (int shift = 56; shift >= 0; shift -= 8) byte(at++) = bitCount >> shift;
  }

  const std::size_t prefixSize_;
  Sha256State midstate_ = kInitialState;
  Sha256Block tail_[2]{};
  std::size_t nonceStart_ = 0;
  std::size_t nonceEnd_ = 0;
  bool spillsOver_ = false;
};

int leadingZeroBits(const Sha256State& digest) {
  int count = 0;
  for (const std::uint32_t word : digest) {
    count += std::countl_zero(word);
    if (word != 0) break;
  }
  return count;
}

}  // namespace

QuorrinPowSolver& QuorrinPowSolver::shared() {
  static auto& solver = *new QuorrinPowSolver(systemRuntime().background());
  return solver;
}

Promise<std::optional<std::string>> QuorrinPowSolver::solve(std::string prefix, std::int64_t bits) {
  isCancelled_ = false;
  return runOn(queue_, [this, prefix = std::move(prefix), bits] { return search(prefix, bits); });
}

std::optional<std::string> QuorrinPowSolver::search(std::string_view prefix, std::int64_t bits) const {
  // One candidate for each last digit. A processor must wait to read a block in which a byte has just
  // changed; taken in turn, their hashes overlap instead.
  std::vector<Candidate> candidates;
  for (const char digit : std::string_view("0123456789")) candidates.emplace_back(prefix, digit);

  for (std::uint64_t nonce = 0; nonce < maxIterations_ && !isCancelled_.load(std::memory_order_relaxed);
       ++nonce) {
    Candidate& candidate = candidates[nonce % 10];
    if (leadingZeroBits(candidate.digest()) >= bits) return std::to_string(nonce);
    candidate.advanceByTen();
  }
  return std::nullopt;
}

}  // namespace quorrin
