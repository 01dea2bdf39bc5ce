#include "sdk/public/error_codes.h"

#include "sdk/public/offline_policy.h"

namespace quorrin::QuorrinErrorCodes {

bool isLocalConfigCode(std::string_view code) {
  return localSetupCodes.contains(code) ||
         (cryptoCodes.contains(code) && !QuorrinOfflinePolicy::requestCodes.contains(code));
}

ErrorClass errorClass(std::string_view code) {
  if (configCodes.contains(code) || cryptoCodes.contains(code)) return ErrorClass::config;
  if (code == "ip_blocked") return ErrorClass::blocked;  // before the rate limits, which include it
  if (rateLimitCodes.contains(code)) return ErrorClass::rateLimit;
  if (serverTokenCodes.contains(code)) return ErrorClass::serverToken;
  if (businessCodes.contains(code)) return ErrorClass::business;
  if (code == "clock_skew_too_large") return ErrorClass::clockSkew;
  return ErrorClass::network;
}

bool isRetryable(std::string_view code, bool serverTokenRetry) {
  switch (errorClass(code)) {
    case ErrorClass::config:
    case ErrorClass::blocked: return false;
    case ErrorClass::serverToken: return serverTokenRetry && refreshableServerTokenCodes.contains(code);
    default: return !isLocalConfigCode(code);
  }
}

}  // namespace quorrin::QuorrinErrorCodes
