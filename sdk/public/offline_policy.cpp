#include "sdk/public/offline_policy.h"

#include "sdk/public/error_codes.h"

namespace quorrin::QuorrinOfflinePolicy {
namespace {

using Kind = QuorrinApiError::Kind;

constexpr WordSet kTicketCodes{"ticket_expired", "invalid_ticket", "missing_ticket"};

constexpr WordSet transientCodes{"json_invalid"};

/// The sealed request itself was refused, and no other host would take it.
constexpr WordSet sealCodes{"ecdh_failed",
                            "hkdf_failed",
                            "aes_gcm_encrypt_failed",
                            "init_seal_failed",
                            "invalid_server_pubkey_length",
                            "unknown_server_key_id",
                            "malformed_eph_pub_header",
                            "missing_eph_pub_header",
                            "encrypted_init_required",
                            "server_key_config_error",
                            "replay_detected",
                            "clock_skew_too_large",
                            "aes_gcm_decrypt_failed"};

bool isPolicyCode(std::string_view code) {
  return QuorrinErrorCodes::configCodes.contains(code) || isLimitCode(code) ||
         QuorrinErrorCodes::serverTokenCodes.contains(code) || requestCodes.contains(code);
}

bool isVerificationCode(std::string_view code) {
  return QuorrinErrorCodes::businessCodes.contains(code) || kTicketCodes.contains(code);
}

bool isServerFault(const QuorrinApiError& error) { return error.number() >= 500 && error.number() <= 599; }

}  // namespace

bool isLimitCode(std::string_view code) {
  return QuorrinErrorCodes::rateLimitCodes.contains(code) || code == "quota_exceeded";
}

bool mayTryNextServer(const QuorrinApiError& error) {
  if (error.kind() != Kind::apiError) return true;

  const std::string code = error.errorCode().value_or("");
  if (error.number() == 429 || sealCodes.contains(code)) return false;
  return isServerFault(error) || transientCodes.contains(code);
}

FailureKind classify(const std::exception& error) {
  const auto* answer = dynamic_cast<const QuorrinApiError*>(&error);
  if (!answer || answer->kind() == Kind::invalidResponse || answer->kind() == Kind::unknown) {
    return FailureKind::transient;
  }

  const std::string code = answer->errorCode().value_or("");
  if (isPolicyCode(code)) return FailureKind::policyRejection;
  if (isVerificationCode(code)) return FailureKind::verificationFailure;
  const bool isTransient = code.empty() ? isServerFault(*answer) : transientCodes.contains(code);
  return isTransient ? FailureKind::transient : FailureKind::clientError;
}

std::string refusalReason(std::string_view code) {
  return std::string(code.empty() || code == "service_online" ? "network_error" : code);
}

}  // namespace quorrin::QuorrinOfflinePolicy
