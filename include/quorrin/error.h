#pragma once

#include <quorrin/export.h>

#include <cstdint>
#include <optional>
#include <string>

namespace quorrin {

/// A verification that failed. An immutable value, safe to read from any thread, delivered to the delegate
/// and never thrown.
class QuorrinError {
 public:
  /// A first attempt's error, whose class and retryability follow from its code.
  QUORRIN_API QuorrinError(const std::string& code, std::string message,
                           std::optional<std::string> detail = std::nullopt);

  /// An error with every field given. Without a class, that of the code is taken.
  QUORRIN_API QuorrinError(std::string code, std::string message, std::optional<std::string> detail,
                           bool retryable, std::optional<std::int64_t> retryAfter,
                           std::optional<std::string> reason, std::optional<std::string> errorClass,
                           std::int64_t attempt, bool willRetry);

  /// One of the SDK's snake_case codes, or the service's own.
  const std::string& code() const { return code_; }
  /// A text that may be shown to the user. It holds no URL and no host of the service.
  const std::string& message() const { return message_; }
  /// What else the captcha page said about the failure, as JSON text.
  const std::optional<std::string>& detail() const { return detail_; }
  /// Whether trying again can succeed.
  bool retryable() const { return retryable_; }
  /// How many seconds the service asked to wait before trying again.
  std::optional<std::int64_t> retryAfter() const { return retryAfter_; }
  /// `retryAfter`, or -1 when there is none.
  std::int64_t retryAfterSeconds() const { return retryAfter_.value_or(-1); }
  /// The service's reason, when it gave one.
  const std::optional<std::string>& reason() const { return reason_; }
  /// "network", "config", "blocked", "rate_limit", "server_token", "business" or "clock_skew".
  const std::string& errorClass() const { return errorClass_; }
  /// Which attempt of the verification failed, counted from 1.
  std::int64_t attempt() const { return attempt_; }
  /// Whether the SDK tries again by itself.
  bool willRetry() const { return willRetry_; }

 private:
  std::string code_;
  std::string message_;
  std::optional<std::string> detail_;
  bool retryable_;
  std::optional<std::int64_t> retryAfter_;
  std::optional<std::string> reason_;
  std::string errorClass_;
  std::int64_t attempt_;
  bool willRetry_;
};

}  // namespace quorrin
