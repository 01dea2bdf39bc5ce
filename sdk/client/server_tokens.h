#pragma once

#include <quorrin/config.h>

#include <optional>
#include <string>
#include <string_view>

namespace quorrin {

/// Which server token goes out next, and how often the app's provider has been asked for another. A token
/// from the app or its provider outranks the configured one until the next initialisation.
struct ServerTokens {
  /// Takes a token from `setServerToken`, which renews the provider's allowance. The provider cannot renew
  /// its own, by setting its token before or after it answers: it would be asked for ever.
  void set(const std::string& token);
  /// Takes the answer to the provider's call of this number.
  void adopt(const std::string& token, int call);

  bool isSpent() const { return current && current == lastSpent; }
  bool mayAskProvider() const { return refreshCount < 3; }

  std::optional<std::string> current;
  std::optional<std::string> refreshed;
  /// The token that bought the last ticket.
  std::optional<std::string> lastSpent;
  /// Calls of the provider in this verification.
  int refreshCount = 0;
};

/// Whether the app's settings let a token that was refused with `code` be replaced.
bool policyAllowsRefresh(const QuorrinConfig& config, std::string_view code);

}  // namespace quorrin
