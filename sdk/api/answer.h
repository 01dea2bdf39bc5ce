#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/http.h"
#include "sdk/public/api_error.h"
#include "sdk/support/debug_log.h"
#include "sdk/support/json.h"

// How every answer of the service is read, once it is out of its envelope.

namespace quorrin {

/// What a failed answer said beyond its error.
struct QuorrinErrorExtras {
  /// Whether `error` is what an answer with these extras gives.
  bool belongsTo(const QuorrinApiError& error) const;

  bool operator==(const QuorrinErrorExtras&) const = default;

  std::optional<std::string> errorCode;
  /// 200 for an error that the service reported inside a 200 answer.
  int httpStatus = 0;
  /// Whole seconds.
  std::optional<std::int64_t> retryAfter;
  /// Never empty.
  std::optional<std::string> reason;
};

/// The error of an answer that said no, together with its extras.
class FailedAnswer : public QuorrinApiError {
 public:
  FailedAnswer(QuorrinApiError error, QuorrinErrorExtras extras)
      : QuorrinApiError(std::move(error)), extras_(std::move(extras)) {}

  const QuorrinErrorExtras& extras() const { return extras_; }

 private:
  QuorrinErrorExtras extras_;
};

/// Throws a `FailedAnswer` unless the status is 200. The body of any other answer is never sealed.
void checkStatus(const HttpResponse& response);

/// The object in the body of a 200 answer. Throws `JsonError`, `invalidResponse` for JSON that is no
/// object, and a `FailedAnswer` unless its "code" is 0.
Json decodeAnswer(std::string_view body);

/// Logs a body that is text, with "***" for every sealing key and pass token in it.
void logBody(const DebugLog& log, std::string_view label, std::string_view body);

}  // namespace quorrin
