#include <quorrin/error.h>

#include <algorithm>
#include <utility>

#include "sdk/public/error_codes.h"

namespace quorrin {
namespace {

const char* errorClassForApp(std::string_view code) {
  using QuorrinErrorCodes::ErrorClass;
  switch (QuorrinErrorCodes::errorClass(code)) {
    case ErrorClass::config: return "config";
    case ErrorClass::blocked: return "blocked";
    case ErrorClass::rateLimit: return "rate_limit";
    case ErrorClass::serverToken: return "server_token";
    case ErrorClass::business: return "business";
    case ErrorClass::clockSkew: return "clock_skew";
    case ErrorClass::network: break;
  }
  return QuorrinErrorCodes::isLocalConfigCode(code) ? "config" : "network";
}

}  // namespace

QuorrinError::QuorrinError(const std::string& code, std::string message, std::optional<std::string> detail)
    : QuorrinError(code, std::move(message), std::move(detail),
                   QuorrinErrorCodes::isRetryable(code, /*serverTokenRetry=*/false),
                   /*retryAfter=*/std::nullopt,
                   /*reason=*/std::nullopt, /*errorClass=*/std::nullopt, /*attempt=*/1, /*willRetry=*/false) {
}

QuorrinError::QuorrinError(std::string code, std::string message, std::optional<std::string> detail,
                           bool retryable, std::optional<std::int64_t> retryAfter,
                           std::optional<std::string> reason, std::optional<std::string> errorClass,
                           std::int64_t attempt, bool willRetry)
    : code_(std::move(code)),
      message_(std::move(message)),
      detail_(std::move(detail)),
      retryable_(retryable),
      retryAfter_(retryAfter),
      reason_(std::move(reason)),
      errorClass_(std::move(errorClass).value_or(errorClassForApp(code_))),
      attempt_(std::max<std::int64_t>(attempt, 1)),
      willRetry_(willRetry) {}

QuorrinError copyForAttempt(const QuorrinError& error, const std::string& message, std::int64_t attempt,
                            bool willRetry) {
  return QuorrinError(error.code(), message, error.detail(), error.retryable(), error.retryAfter(),
                      error.reason(), error.errorClass(), attempt, willRetry);
}

}  // namespace quorrin
