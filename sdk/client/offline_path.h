#pragma once

#include <optional>
#include <string>

#include "platform/task.h"
#include "sdk/api/failover_budget.h"
#include "sdk/client/client_state.h"
#include "sdk/client/outcome.h"

namespace quorrin {

/// A failure that suggests the service is unreachable. The app gets it unless the offline path does better.
struct Outage {
  std::string code;
  std::string message;
  /// What the failed ticket request left of its time. Without one the offline path has a budget of its own.
  std::optional<QuorrinFailoverBudget> budget;
};

/// With offline mode on, tries each bypass server once, and makes a client-only token when none of them
/// can be reached. Runs on the main queue, and throws `Cancelled` when its task is cancelled.
Task<Outcome> enterOfflineMode(const ClientState& client, Outage outage);

}  // namespace quorrin
