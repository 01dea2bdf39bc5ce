#pragma once

#include "platform/time.h"

namespace quorrin {

/// The time that a request has for all its attempts, on all its hosts.
struct QuorrinFailoverBudget {
  /// Negative once the deadline has passed.
  Duration remaining(Instant now) const { return deadline - now; }
  /// Less than a second is not worth starting an attempt for.
  bool isSpent(Instant now) const { return remaining(now) < 1s; }

  Instant deadline;
};

}  // namespace quorrin
