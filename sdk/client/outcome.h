#pragma once

#include <quorrin/config.h>
#include <quorrin/error.h>
#include <quorrin/result.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "sdk/api/wire.h"

namespace quorrin {

/// The service wants the user to solve a captcha.
struct Interaction {
  QuorrinConfig config;
  std::string deviceId;
  TicketResponse ticket;
  /// What a native-verify answer said about the captcha. Each outranks the ticket's own word.
  std::optional<std::string> verificationType;
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;
};

/// How a verification's task ends. The task only returns it, and the client acts on it in one place:
/// that is why the app is answered exactly once.
using Outcome = std::variant<QuorrinResult, QuorrinError, Interaction>;

}  // namespace quorrin
