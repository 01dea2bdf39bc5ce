#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/task.h"
#include "sdk/api/failover_budget.h"
#include "sdk/client/client_state.h"
#include "sdk/client/offline_path.h"
#include "sdk/client/outcome.h"
#include "sdk/public/api_error.h"

namespace quorrin {

/// One verification, from its ticket request to its outcome. It runs on the main queue, with the
/// configuration and the API client that were in force when it was made.
class Verification {
 public:
  explicit Verification(ClientState& client) : client_(client), config_(*client.config), api_(client.api) {}

  /// Throws `Cancelled` when its task is cancelled.
  static Task<Outcome> run(std::unique_ptr<Verification> self);

 private:
  // verification.cpp: the road from a ticket to an outcome.
  Task<Outcome> verifyOnline();
  Promise<> startSideSubmissions();
  Task<Outcome> verifyInvisibly(Promise<> nativeChallengeSubmitted);
  Task<std::optional<std::string>> solve(const PowChallenge& challenge);
  Task<NativeVerifyResponse> nativeVerify(std::string nonce);
  Task<Outcome> handleNativeVerifyResponse(NativeVerifyResponse answer);
  Interaction interaction(const NativeVerifyResponse& answer = {}) const;

  // ticket_acquisition.cpp: server tokens and the rate-limit retry.
  Task<TicketResponse> createTicket();
  Task<TicketResponse> requestTicket();
  Task<> replaceSpentToken();
  Task<bool> replaceRefusedToken(const QuorrinApiError& refusal);
  Task<bool> askProvider();
  std::optional<std::int64_t> rateLimitDelay(const QuorrinApiError& refusal) const;
  Task<> waitOutRateLimit(const QuorrinApiError& refusal, std::int64_t milliseconds);

  // failures.cpp: what a thrown error comes to.
  QuorrinError makeError(const QuorrinApiError& error) const;
  QuorrinError surface(const QuorrinApiError& error) const;
  Outage outage(const std::exception& error) const;

  Queue& background() const { return client_.runtime().background(); }

  ClientState& client_;
  const QuorrinConfig config_;
  std::shared_ptr<QuorrinApi> api_;
  std::string deviceId_;
  TicketResponse ticket_;
  /// The budget of a ticket request that has not succeeded, whose rest the offline path inherits.
  std::optional<QuorrinFailoverBudget> roundBudget_;
  /// The service has asked for a new proof of work.
  bool isResubmitting_ = false;
};

}  // namespace quorrin
