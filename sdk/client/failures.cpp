#include "sdk/client/verification.h"
#include "sdk/public/configuration.h"
#include "sdk/public/error_codes.h"
#include "sdk/public/native_strings.h"

namespace quorrin {

QuorrinError Verification::makeError(const QuorrinApiError& error) const {
  // A resubmission goes out on the client's current API client, and so under its current configuration.
  const QuorrinConfig& config = isResubmitting_ ? *client_.config : config_;
  const QuorrinErrorExtras extras = api_->errorExtras(error).value_or(QuorrinErrorExtras());
  return QuorrinError(error.code(), error.message(), /*detail=*/std::nullopt,
                      QuorrinErrorCodes::isRetryable(error.code(), allowsServerTokenRetry(config)),
                      extras.retryAfter, extras.reason, /*errorClass=*/std::nullopt, /*attempt=*/1,
                      /*willRetry=*/false);
}

QuorrinError Verification::surface(const QuorrinApiError& error) const {
  if (isResubmitting_) {
    client_.log("{} surfaced to caller (retry): {}", error.code(), QuorrinNativeStrings::userMessage(error));
  } else {
    client_.log("{} surfaced to caller: {}", error.code(), error.message());
  }
  return makeError(error);
}

Outage Verification::outage(const std::exception& error) const {
  if (isResubmitting_) {
    const std::string message = QuorrinNativeStrings::userMessage(error);
    client_.log("Native verify retry failed (transient): {}", message);
    return {"verify_retry_error", message};
  }

  client_.log("Verification error (transient): {}", error.what());
  if (const auto* answer = dynamic_cast<const QuorrinApiError*>(&error)) {
    return {answer->code(), answer->message(), roundBudget_};
  }
  return {"exception", QuorrinNativeStrings::userMessage(error), roundBudget_};
}

}  // namespace quorrin
