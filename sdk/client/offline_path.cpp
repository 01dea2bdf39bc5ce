#include "sdk/client/offline_path.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "sdk/client/bypass_server.h"
#include "sdk/public/build_settings.h"
#include "sdk/support/encoding.h"
#include "sdk/support/text.h"

namespace quorrin {
namespace {

using QuorrinOfflinePolicy::BypassFailure;

constexpr auto kOfflineBudget = 15s;

std::vector<std::string> bypassServers(const QuorrinConfig& config) {
  if (config.bypassServers && !config.bypassServers->empty()) return *config.bypassServers;
  return {settings::kBypassServers.begin(), settings::kBypassServers.end()};
}

/// The app may have turned offline mode off while the servers were being tried.
QuorrinError offlineUnavailable() { return {"offline_unavailable", "Network unavailable"}; }

Outcome offlineSuccess(const ClientState& client, const BypassPass& pass) {
  if (!client.config->enableOfflineMode) return offlineUnavailable();

  client.log("Offline mode success: challengeId={}", pass.challengeId);
  return QuorrinResult(pass.passToken, pass.challengeId, kDefaultTokenTtl, /*isOffline=*/true,
                       /*isClientOnly=*/false);
}

Outcome clientOnlyToken(const ClientState& client) {
  if (!client.config->enableOfflineMode) return offlineUnavailable();

  client.log("Client-only mode: generating local token");
  return QuorrinResult("client_" + replaceAll(randomUuid(), "-", ""),
                       fmt::format("offline_{}", epochMillis(client.runtime().wallTime())), kDefaultTokenTtl,
                       /*isOffline=*/true, /*isClientOnly=*/true);
}

/// A token that proves nothing is made only when no server at all could be asked.
Outcome afterEveryServerFailed(const ClientState& client, const Outage& outage,
                               const std::vector<BypassFailure>& failures) {
  const auto isUnreachable = [](BypassFailure failure) { return failure == BypassFailure::unreachable; };
  if (!failures.empty() && std::ranges::all_of(failures, isUnreachable)) {
    client.log("All bypass servers unreachable, entering client-only mode");
    return clientOnlyToken(client);
  }

  std::vector<std::string_view> names(failures.size());
  std::ranges::transform(failures, names.begin(),
                         [&](auto failure) { return isUnreachable(failure) ? "unreachable" : "rejected"; });
  client.log("Bypass servers reachable but refused ([{}]); surfacing error", fmt::join(names, ", "));
  return QuorrinError(outage.code, outage.message);
}

}  // namespace

Task<Outcome> enterOfflineMode(const ClientState& client, Outage outage) {
  co_await checkCancellation();
  if (!client.config->enableOfflineMode) {
    client.log("Offline mode disabled, surfacing error: {}", outage.message);
    co_return QuorrinError(outage.code, outage.message);
  }

  client.log("Entering offline mode (silent): {}", outage.message);
  const Runtime& clock = client.runtime();
  const auto budget = outage.budget.value_or(QuorrinFailoverBudget{clock.now() + kOfflineBudget});
  const auto servers = bypassServers(*client.config);

  std::vector<BypassFailure> failures;
  for (const std::string& server : servers) {
    if (budget.isSpent(clock.now())) break;

    const BypassAttempt attempt = co_await tryBypassServer(client, server, budget);
    if (const auto* pass = std::get_if<BypassPass>(&attempt)) co_return offlineSuccess(client, *pass);

    failures.push_back(std::get<BypassFailure>(attempt));
    if (failures.back() == BypassFailure::serviceOnline) {
      client.log("Bypass says main API is online; not minting a client-only token");
      co_return QuorrinError(QuorrinOfflinePolicy::refusalReason(outage.code), outage.message);
    }
  }
  co_return afterEveryServerFailed(client, outage, failures);
}

}  // namespace quorrin
