/*
 * Sets up the API object and the parts its requests share: HTTPS addresses, headers, device
 * signals and the time. `preconnect` plans an attempt on the runner's current host and sends a
 * bare HEAD there in the background, while `makePost` turns a planned attempt and a blob into a
 * request without sending it.
 */
#include "sdk/api/api.h"

#include <fmt/core.h>

#include <utility>

#include "sdk/api/user_agent.h"
#include "sdk/public/build_settings.h"
#include "sdk/signals/client_signals.h"

namespace quorrin {
namespace {

constexpr Duration kPreconnectTimeout = 5s;

std::string urlOf(std::string_view host, std::string_view path) {
  return fmt::format("https://{}{}", host, path);
}

}  // namespace

// The later members read `config_`, not the moved-from parameter, so `config_` and `log_` must
// stay declared ahead of `runner_`.
QuorrinApi::QuorrinApi(QuorrinConfig config, ApiServices services)
    : config_(std::move(config)),
      services_(services),
      userAgent_(userAgent(services.host)),
      log_(services.host, config_.debug, "[QuorrinApi] "),
      runner_(config_, services.runtime, services.preferredHost, log_) {}

void QuorrinApi::preconnect() {
  // With no further hosts the plan sets no separate connect limit, and a shorter configured
  // timeout wins: 2000 ms gives 2 s instead of 5.
  const Attempt attempt = planAttempt(config_, settings::kApiHosts[runner_.currentServerIndex()],
                                      kPreconnectTimeout, /*moreHosts=*/false);
  // Within its time limit a preconnect either opens its connection, which the HTTP layer keeps for the
  // requests that follow, or fails. Either way another one before then would add nothing.
  const Instant now = services_.runtime.now();
  if (!services_.preconnects.start(std::string(attempt.host), now, attempt.timeout)) return;

  // The returned promise is dropped, and `spawn` swallows what the task throws, so a failed
  // preconnect disturbs nobody.
  spawn(services_.runtime.background(), services_.http.send({.method = "HEAD",
                                                             .url = urlOf(attempt.host, "/"),
                                                             .headers = {{"User-Agent", userAgent_}},
                                                             .timeout = attempt.timeout}));
}

HttpRequest QuorrinApi::makePost(const Attempt& attempt, std::string_view path, Bytes blob) const {
  return {.method = "POST",
          .url = urlOf(attempt.host, path),
          .headers = {{"User-Agent", userAgent_},
                      {"Content-Type", "application/octet-stream"},
                      {"Accept", "application/json"},
                      {"X-SDK-Version", std::string(QuorrinConfig::sdkVersionTag)},
                      {"X-Captcha-Enc", "1"}},
          .body = std::move(blob),
          .timeout = attempt.timeout,
          .connectTimeout = attempt.connectTimeout};
}

Task<Json> QuorrinApi::collectSignals() const {
  auto collected = co_await services_.signals.collect(services_.currentPlan());
  co_return std::move(collected.signals);
}

// Taken from the user's clock, which may jump, so a later call can return a smaller number.
std::int64_t QuorrinApi::timestamp() const { return epochSeconds(services_.runtime.wallTime()); }

}  // namespace quorrin
