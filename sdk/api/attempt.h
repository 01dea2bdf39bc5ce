#pragma once

#include <quorrin/config.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/time.h"

namespace quorrin {

/// Where one request goes, and how long it may take.
struct Attempt {
  std::string_view host;
  Duration timeout;
  std::optional<Duration> connectTimeout;
};

/// The attempt on `host` with `remaining` left of the budget. While there are other hosts to try, it
/// leaves time for them.
Attempt planAttempt(const QuorrinConfig& config, std::string_view host, Duration remaining, bool moreHosts);

/// At least 1.
std::int64_t attemptsPerHost(const QuorrinConfig& config);

/// The wait before the next attempt on a host that has failed `failures` times.
Duration retryDelay(const QuorrinConfig& config, std::int64_t failures);

}  // namespace quorrin
