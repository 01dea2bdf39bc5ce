#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/promise.h"
#include "platform/queue.h"

namespace quorrin {

/// Finds the smallest nonce for which SHA-256 of a prefix and the nonce's decimal text begins with
/// enough zero bits. Safe to use from any thread.
class QuorrinPowSolver {
 public:
  static QuorrinPowSolver& shared();

  explicit QuorrinPowSolver(Queue& queue, std::uint64_t maxIterations = 100'000'000)
      : queue_(queue), maxIterations_(maxIterations) {}

  /// Searches as one item on the queue. Nothing when every nonce was tried, or on `cancel`.
  Promise<std::optional<std::string>> solve(std::string prefix, std::int64_t bits);

  /// Stops every running search before its next hash. A search that starts later is not affected.
  void cancel() { isCancelled_ = true; }

 private:
  std::optional<std::string> search(std::string_view prefix, std::int64_t bits) const;

  Queue& queue_;
  const std::uint64_t maxIterations_;
  std::atomic<bool> isCancelled_ = false;
};

}  // namespace quorrin
