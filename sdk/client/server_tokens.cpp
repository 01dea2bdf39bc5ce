#include "sdk/client/server_tokens.h"

#include "sdk/public/configuration.h"
#include "sdk/public/error_codes.h"

namespace quorrin {

void ServerTokens::set(const std::string& token) {
  if (token != refreshed) refreshCount = 0;
  current = refreshed = token;
  lastSpent.reset();
}

void ServerTokens::adopt(const std::string& token, int call) {
  refreshCount = call;
  current = refreshed = token;
}

bool policyAllowsRefresh(const QuorrinConfig& config, std::string_view code) {
  // A token for another app or binding points at a mistake that a new one would repeat. Only the legacy
  // mode tries anyway.
  const bool isFutile = QuorrinErrorCodes::tokenMismatchCodes.contains(code) &&
                        configuredRetryMode(config.retry) != RetryMode::legacy;
  return allowsServerTokenRetry(config) && !isFutile;
}

}  // namespace quorrin
