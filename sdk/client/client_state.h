#pragma once

#include <quorrin/config.h>
#include <quorrin/error.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/storage.h"
#include "sdk/api/api.h"
#include "sdk/client/last_error.h"
#include "sdk/client/pow_solver.h"
#include "sdk/client/server_tokens.h"
#include "sdk/dialog/services.h"
#include "sdk/support/debug_log.h"

namespace quorrin {

/// Everything the client stands on.
struct ClientServices {
  static ClientServices shared();

  ApiServices api;
  DialogServices dialog;
  Store& defaults;
  QuorrinPowSolver& solver;
};

/// What outlasts a verification, and what the client and its verifications share. It belongs to the
/// main thread, and a verification that has been cancelled no longer writes to it.
struct ClientState {
  Runtime& runtime() const { return services.api.runtime; }

  template <class... Args>
  void log(fmt::format_string<Args...> format, Args&&... args) const {
    DebugLog(services.api.host, config && config->debug)(format, std::forward<Args>(args)...);
  }

  /// Keeps `error` as the last error and returns it as the app may see it: sanitised, with its attempt.
  QuorrinError recordError(const QuorrinError& error, bool willRetry);

  const ClientServices services;

  /// These three are set together, by every initialisation.
  std::optional<QuorrinConfig> config;
  std::shared_ptr<QuorrinApi> api;
  Promise<std::string> deviceId;

  /// The service expects the field, and this SDK leaves it empty.
  const std::string fingerprint;

  ServerTokens tokens;
  std::int64_t verifyAttempt = 0;
  LastError lastError;
};

}  // namespace quorrin
