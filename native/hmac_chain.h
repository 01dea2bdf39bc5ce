#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "native/bytes.h"

namespace quorrin::native {

/// When work has to stop. `Deadline::max()` is never.
using Deadline = std::chrono::steady_clock::time_point;

enum class ChainResult { done, outOfTime, failed };

/// Sets `digest` to the HMAC-SHA256 of `message`, then `rounds` times to the HMAC of itself. Passes the
/// deadline by 255 rounds at most.
ChainResult hmac_chain(std::string_view key, std::string_view message, uint64_t rounds, Deadline deadline,
                       Digest& digest);

}  // namespace quorrin::native
