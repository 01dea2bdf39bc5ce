#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "sdk/public/api_error.h"
#include "sdk/support/word_set.h"

/// Tells the service's definite answers from signs that it may be unreachable.
namespace quorrin::QuorrinOfflinePolicy {

inline constexpr WordSet requestCodes{
    "unsupported_browser_crypto", "invalid_params", "invalid_signature",
    "missing_ephemeral_key",      "encrypt_failed", "native_crypto_unavailable"};

/// Server-token failures that a new token from the app's provider can cure.
inline constexpr WordSet refreshableTokenCodes{"server_token_invalid", "server_token_exhausted",
                                               "server_token_app_mismatch", "server_token_binding_mismatch"};

enum class FailureKind {
  policyRejection,
  verificationFailure,
  clientError,
  /// The only kind that leads to the offline path.
  transient,
};

/// How an attempt on one bypass server failed.
enum class BypassFailure { serviceOnline, rejected, unreachable };

/// A rate limit or a spent quota.
bool isLimitCode(std::string_view code);

/// Whether a ticket request that failed so may be tried again, here or on the next host.
bool mayTryNextServer(const QuorrinApiError& error);

FailureKind classify(const std::exception& error);

/// The code to report when a bypass server says that the service is online.
std::string refusalReason(std::string_view code);

}  // namespace quorrin::QuorrinOfflinePolicy
