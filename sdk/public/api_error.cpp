#include "sdk/public/api_error.h"

#include <fmt/core.h>

#include <utility>

#include "platform/transport_error.h"

namespace quorrin {

QuorrinApiError::QuorrinApiError(Kind kind, std::int64_t number, std::string message,
                                 std::optional<std::string> errorCode)
    : kind_(kind), number_(number), message_(std::move(message)), errorCode_(std::move(errorCode)) {
  if (kind != Kind::apiError) {
    description_ = message_;
  } else if (errorCode_) {
    description_ = fmt::format("[{}/{}] {}", number, *errorCode_, message_);
  } else {
    description_ = fmt::format("[{}] {}", number, message_);
  }
}

QuorrinApiError QuorrinApiError::httpError(int statusCode) {
  return {Kind::httpError, statusCode, fmt::format("HTTP error: {}", statusCode)};
}

QuorrinApiError QuorrinApiError::apiError(std::int64_t code, std::string message,
                                          std::optional<std::string> errorCode) {
  return {Kind::apiError, code, std::move(message), std::move(errorCode)};
}

QuorrinApiError QuorrinApiError::invalidResponse() {
  return {Kind::invalidResponse, 0, "Invalid response format"};
}

QuorrinApiError QuorrinApiError::unknown() { return {Kind::unknown, 0, "Unknown error"}; }

std::string QuorrinApiError::code() const {
  switch (kind_) {
    case Kind::httpError: return fmt::format("http_{}", number_);
    case Kind::apiError: return errorCode_.value_or(fmt::format("api_{}", number_));
    case Kind::invalidResponse: return "invalid_response";
    case Kind::unknown: break;
  }
  return "unknown";
}

bool isTimeoutError(const std::exception& error) {
  const auto* transport = dynamic_cast<const TransportError*>(&error);
  return transport && transport->code() == TransportError::Code::timedOut;
}

}  // namespace quorrin
