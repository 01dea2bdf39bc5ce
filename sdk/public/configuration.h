#pragma once

#include <quorrin/config.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/host.h"
#include "sdk/support/json.h"

// How the SDK reads the settings of a `QuorrinConfig` that take more than a glance.

namespace quorrin {

enum class RetryMode { legacy, automatic, never };
enum class Backoff { fixed, exponential };
enum class RefreshPolicy { manual, automatic, never };

/// The meaning of the `retry` setting.
RetryMode configuredRetryMode(const std::optional<std::string>& retry);
/// The meaning of the `retryBackoff` setting, whose default depends on `retry`.
Backoff normalizedBackoff(const std::optional<std::string>& retry, const std::optional<std::string>& backoff);
/// The meaning of the `refreshExpired` setting, whose default is manual only where that is allowed.
RefreshPolicy normalizedRetryMode(const std::optional<std::string>& refreshExpired, bool allowManual);

/// The delay between attempts, in milliseconds, before back-off. It may be negative.
std::int64_t baseRetryDelay(const QuorrinConfig& config);
/// The retry settings that the app has set, as the captcha page reads them.
Json retryConfiguration(const QuorrinConfig& config);

/// The provider to ask for a new server token; empty when the app has none.
const QuorrinTokenProvider& tokenProvider(const QuorrinConfig& config);
/// Whether the SDK may replace a refused server token by itself.
bool allowsServerTokenRetry(const QuorrinConfig& config);

/// `QuorrinConfig::resolvedLang` on the given host.
std::string resolvedLang(const QuorrinConfig& config, const Host& host);

}  // namespace quorrin
