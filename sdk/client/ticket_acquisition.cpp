/*
 * Gets a ticket from the service, replacing server tokens that are spent or refused and waiting
 * out at most one rate limit. createTicket swaps a spent token ahead of time and then loops over
 * requestTicket. A refusal either earns another round, through a wait or a new token, or is thrown
 * to the caller. The token and the count of provider calls live in the client's state, so they
 * outlast this verification.
 */
#include <algorithm>

#include "sdk/client/provider_race.h"
#include "sdk/client/verification.h"
#include "sdk/public/configuration.h"
#include "sdk/public/offline_policy.h"

namespace quorrin {
namespace {

constexpr auto kRoundBudget = 15s;
/// The end of a round's budget that is kept for the bypass servers.
constexpr auto kOfflineReserve = 5s;
constexpr std::int64_t kLongestRetryAfterSeconds = 60;

bool isRateLimit(const QuorrinApiError& error) {
  const std::string code = error.code();
  // The number 429 counts whatever the code is, even "ip_blocked". Without it the code alone
  // decides, and "ip_blocked" is left out.
  return error.number() == 429 || (QuorrinOfflinePolicy::isLimitCode(code) && code != "ip_blocked");
}

}  // namespace

Task<TicketResponse> Verification::createTicket() {
  co_await replaceSpentToken();

  // The attempt number goes up only when another round follows, since both the return and the
  // throw leave the loop before it.
  for (bool mayWaitOutRateLimit = true;; ++client_.verifyAttempt) {
    std::optional<QuorrinApiError> refusal;
    try {
      co_return co_await requestTicket();
    } catch (const QuorrinApiError& error) {
      // Copied out because C++ does not allow co_await inside a catch handler.
      refusal = error;
    }
    co_await checkCancellation();

    // A second rate limit goes to the token branch, which rethrows it unless its code is also a
    // refreshable one.
    if (const auto delay = rateLimitDelay(*refusal); delay && mayWaitOutRateLimit) {
      mayWaitOutRateLimit = false;
      co_await waitOutRateLimit(*refusal, *delay);
    } else if (const bool replaced = co_await replaceRefusedToken(*refusal); !replaced) {
      throw *refusal;
    }
  }
}

Task<TicketResponse> Verification::requestTicket() {
  // Copied before the wait, as the app may set another token meanwhile. The one marked as spent
  // must be the one that was sent.
  const auto token = client_.tokens.current;
  roundBudget_ = QuorrinFailoverBudget{client_.runtime().now() + kRoundBudget};
  // With offline mode on, the request's deadline is 10 s into the 15 s round; otherwise it is the
  // full 15 s.
  const Instant deadline = roundBudget_->deadline - (config_.enableOfflineMode ? kOfflineReserve : 0s);

  auto ticket = co_await api_->createTicket(deviceId_, client_.fingerprint, token, deadline).on(background());
  co_await checkCancellation();

  roundBudget_.reset();
  if (token && !token->empty()) client_.tokens.lastSpent = token;
  co_return ticket;
}

/// Without a new token the spent one goes out anyway, and the service has the last word.
Task<> Verification::replaceSpentToken() {
  const bool refreshesAhead =
      tokenProvider(config_) &&
      normalizedRetryMode(config_.refreshExpired, /*allowManual=*/true) == RefreshPolicy::automatic;
  if (!refreshesAhead || !client_.tokens.isSpent() || !client_.tokens.mayAskProvider()) co_return;

  client_.log("server_token already spent → asking the provider before ticket/create");
  co_await askProvider();
}

Task<bool> Verification::replaceRefusedToken(const QuorrinApiError& refusal) {
  const std::string code = refusal.errorCode().value_or("");
  const ServerTokens& tokens = client_.tokens;
  if (!QuorrinOfflinePolicy::refreshableTokenCodes.contains(code)) co_return false;

  if (!tokenProvider(config_)) {
    client_.log("server_token rejected ({}) but no token provider", code);
    co_return false;
  }
  if (!policyAllowsRefresh(config_, code)) {
    client_.log("server_token rejected ({}), not refreshed (refreshExpired / retry policy)", code);
    co_return false;
  }
  if (!tokens.mayAskProvider()) {
    client_.log("server_token refresh limit reached ({}), giving up", tokens.refreshCount);
    co_return false;
  }

  client_.log("server_token error '{}' → calling the token provider (attempt {})", code,
              tokens.refreshCount + 1);
  const bool replaced = co_await askProvider();
  if (!replaced) client_.log("onServerTokenExpired returned nil/empty, surfacing original error");
  co_return replaced;
}

Task<bool> Verification::askProvider() {
  // Counted before the call, so a provider that gives nothing still uses up one of its three
  // calls. The number is kept because set() may reset the count during the wait, and adopt() puts
  // it back.
  const int call = ++client_.tokens.refreshCount;
  const auto token = co_await callProvider(client_.runtime(), tokenProvider(config_));
  co_await checkCancellation();

  if (token) client_.tokens.adopt(*token, call);
  co_return token.has_value();
}

/// In milliseconds; nothing when `refusal` is not one to wait out.
std::optional<std::int64_t> Verification::rateLimitDelay(const QuorrinApiError& refusal) const {
  if (configuredRetryMode(config_.retry) != RetryMode::automatic || !isRateLimit(refusal)) {
    return std::nullopt;
  }

  const auto retryAfter = makeError(refusal).retryAfter();
  // Both 0 and 60 seconds are accepted, while 61 gives up the wait.
  if (!retryAfter || *retryAfter < 0 || *retryAfter > kLongestRetryAfterSeconds) return std::nullopt;
  return std::max(*retryAfter * 1000, baseRetryDelay(config_));
}

Task<> Verification::waitOutRateLimit(const QuorrinApiError& refusal, std::int64_t milliseconds) {
  client_.log("rate limited → one retry in {} ms", milliseconds);
  client_.recordError(makeError(refusal), /*willRetry=*/true);
  co_await sleepFor(boundedMillis(milliseconds));
}

}  // namespace quorrin
