#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace quorrin {

/// A failure that the API client itself detects. Transport failures, unreadable JSON and cancellation
/// are thrown as their own types.
class QuorrinApiError : public std::exception {
 public:
  enum class Kind { httpError, apiError, invalidResponse, unknown };

  /// A status other than 200, without an error code of the service's.
  static QuorrinApiError httpError(int statusCode);
  /// A refusal by the service, or a failure of ours that is reported like one.
  static QuorrinApiError apiError(std::int64_t code, std::string message,
                                  std::optional<std::string> errorCode);
  /// An answer without the expected shape, or a request that cannot be formed.
  static QuorrinApiError invalidResponse();
  /// No attempt was made, so there is no error to report.
  static QuorrinApiError unknown();

  Kind kind() const { return kind_; }
  /// The status of an `httpError`, the numeric code of an `apiError`, and otherwise zero.
  std::int64_t number() const { return number_; }
  /// The service's own code. Only an `apiError` can have one.
  const std::optional<std::string>& errorCode() const { return errorCode_; }

  /// The code that the app sees.
  std::string code() const;
  const std::string& message() const { return message_; }
  /// The text for log lines.
  const std::string& description() const { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  QuorrinApiError(Kind kind, std::int64_t number, std::string message,
                  std::optional<std::string> errorCode = {});

  Kind kind_;
  std::int64_t number_;
  std::string message_;
  std::optional<std::string> errorCode_;
  std::string description_;
};

/// Whether `error` is a transport's time-out, that of the connect deadline included.
bool isTimeoutError(const std::exception& error);

}  // namespace quorrin
