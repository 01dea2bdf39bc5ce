#pragma once

#include <quorrin/config.h>

#include <optional>
#include <string>
#include <string_view>

namespace quorrin {

/// Which server token goes out next, and how often the app's provider has been asked for another.
struct ServerTokens {
  /// A token from the app outranks the configured one until the next initialisation.
  void adopt(const std::string& token) { current = refreshed = token; }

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
