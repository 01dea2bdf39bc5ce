#pragma once

#include <string>
#include <variant>

#include "platform/task.h"
#include "sdk/api/failover_budget.h"
#include "sdk/client/client_state.h"
#include "sdk/public/offline_policy.h"

namespace quorrin {

struct BypassPass {
  std::string passToken;
  std::string challengeId;
};

using BypassAttempt = std::variant<BypassPass, QuorrinOfflinePolicy::BypassFailure>;

/// Fetches a challenge from the server with this base URL, solves it and has it verified. Runs on the
/// main queue, and throws `Cancelled` when its task is cancelled.
Task<BypassAttempt> tryBypassServer(const ClientState& client, std::string server,
                                    QuorrinFailoverBudget budget);

}  // namespace quorrin
