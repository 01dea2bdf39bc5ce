#pragma once

#include <quorrin/config.h>

#include <optional>
#include <string>

#include "platform/promise.h"
#include "platform/runtime.h"

namespace quorrin {

/// Asks the app's provider for a token, off the main thread. Gives nothing when its first answer is
/// empty, when it throws, and when `timeout` passes first.
Promise<std::optional<std::string>> callProvider(Runtime& runtime, const QuorrinTokenProvider& provider,
                                                 Duration timeout = 10s);

}  // namespace quorrin
