/*
 * Works out the numbers of the retry policy: how long one attempt may take, how many a host gets,
 * and how long to wait between them. Nothing here sends or sleeps.
 */
#include "sdk/api/attempt.h"

#include <algorithm>
#include <cmath>

#include "platform/crypto.h"
#include "sdk/public/configuration.h"

namespace quorrin {
namespace {

constexpr Duration kFailoverTimeout = 8s;
constexpr Duration kConnectTimeout = 3s;

constexpr std::int64_t kMaxDoublings = 20;
constexpr double kMaxBackoffMillis = 30'000;

/// From 0.8 up to 1.2, so that clients that failed together do not come back together. Drawn finely
/// enough that many of them still spread over the whole span.
double jitter() {
  std::uint32_t drawn = 0;
  for (const char byte : crypto::randomBytes(sizeof drawn)) {
    drawn = drawn << 8 | static_cast<unsigned char>(byte);
  }
  // Scaling by 2^-32 keeps the fraction below 1: a draw of 2^31 gives 0.8 + 0.4 * 0.5 = 1.0.
  return 0.8 + 0.4 * std::ldexp(drawn, -32);
}

}  // namespace

Attempt planAttempt(const QuorrinConfig& config, std::string_view host, Duration remaining, bool moreHosts) {
  const Duration timeout =
      config.timeout > 0 ? std::min(boundedMillis(config.timeout), remaining) : remaining;
  // With 15 s left and no configured timeout, the last host gets all 15 s; one with others behind
  // it gets 8 s, and 3 s to connect.
  if (!moreHosts) return {host, timeout, std::nullopt};
  return {host, std::min(timeout, kFailoverTimeout), std::min(remaining, kConnectTimeout)};
}

std::int64_t attemptsPerHost(const QuorrinConfig& config) {
  if (configuredRetryMode(config.retry) == RetryMode::never) return 1;
  return std::max<std::int64_t>(1, config.retryMax.value_or(config.retryCount));
}

Duration retryDelay(const QuorrinConfig& config, std::int64_t failures) {
  const std::int64_t base = std::max<std::int64_t>(0, baseRetryDelay(config));
  if (normalizedBackoff(config.retry, config.retryBackoff) == Backoff::fixed) return boundedMillis(base);

  const int doublings = static_cast<int>(std::min(failures - 1, kMaxDoublings));
  // A base of 500 ms gives 500 * 4 = 2000 after the third failure, and 1600 to 2400 with jitter.
  // The cap comes before the jitter, so a wait can come close to 36 s.
  const double millis = std::min(std::ldexp(static_cast<double>(base), doublings), kMaxBackoffMillis);
  return std::chrono::milliseconds(static_cast<std::int64_t>(millis * jitter()));
}

}  // namespace quorrin
