#pragma once

#include <algorithm>
#include <atomic>
#include <optional>

#include "platform/facts.h"

namespace quorrin {

/// Knows whether the user is in a call. Safe to use from any thread.
class QuorrinCallMonitor {
 public:
  /// Call it once.
  void start(Facts& facts) {
    facts.watchCalls([this](const std::vector<PhoneCall>& calls) {
      active_ = !std::ranges::all_of(calls, &PhoneCall::hasEnded);
      known_ = true;
    });
  }

  /// Nothing until the system has told.
  std::optional<bool> active() const { return known_ ? std::optional<bool>(active_) : std::nullopt; }

 private:
  std::atomic<bool> active_ = false;
  std::atomic<bool> known_ = false;
};

}  // namespace quorrin
