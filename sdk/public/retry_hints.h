#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/support/json.h"

// Readers for what the service and the captcha page say about trying again.

namespace quorrin {

/// A whole number of at least zero, with blanks around it at most.
std::optional<std::int64_t> parseNonNegativeInt(std::string_view text);

/// Seconds to wait, rounded up: the body's "retry_after" when usable, else the Retry-After header's.
std::optional<std::int64_t> parseRetryAfter(JsonView body, const std::optional<std::string>& header);

/// The page's word on whether a failure is retryable; without one, the code decides.
bool boolOption(JsonView value, std::string_view code, bool serverTokenRetry);

/// The page's delay, rounded up.
std::optional<std::int64_t> intOption(JsonView value);

}  // namespace quorrin
