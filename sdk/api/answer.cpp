/*
 * Sorts an answer into a JSON object or a thrown `FailedAnswer`, and masks bodies for the log.
 * `checkStatus` deals with any status but 200; `decodeAnswer` takes the body of a 200, where a
 * nonzero "code" is still a failure. Both build that exception through `withExtras`, so a caller
 * finds the same kind of extras either way.
 */
#include "sdk/api/answer.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>

#include "sdk/public/retry_hints.h"
#include "sdk/support/text.h"

namespace quorrin {
namespace {

constexpr std::array<std::string_view, 4> kSecretKeys = {"ephemeral_key", "ek", "token", "pass_token"};
constexpr const char* kMask = "***";

// The status alone makes the error unless the body names one: a 503 with an "error" but no message
// becomes an API error that reads "HTTP 503".
QuorrinApiError statusError(int status, JsonView body) {
  auto errorCode = body.nonEmptyText("error");
  if (!errorCode) return QuorrinApiError::httpError(status);
  return QuorrinApiError::apiError(
      status, body.text("msg", "message").value_or(fmt::format("HTTP {}", status)), std::move(errorCode));
}

FailedAnswer withExtras(const QuorrinApiError& error, int status, JsonView body,
                        const std::optional<std::string>& retryAfterHeader) {
  return {error,
          {error.errorCode(), status, parseRetryAfter(body, retryAfterHeader), body.nonEmptyText("reason")}};
}

// A secret key loses its whole value, even a nested object. Array elements have no key, so they
// are only searched.
void maskSecrets(Json& value) {
  if (!value.is_structured()) return;
  for (auto member = value.begin(); member != value.end(); ++member) {
    if (value.is_object() && std::ranges::count(kSecretKeys, member.key()) > 0) {
      *member = kMask;
    } else {
      maskSecrets(*member);
    }
  }
}

/// In broken JSON there is no telling where a value ends, nor which key an escaped letter spells.
std::string cutAtFirstSecret(std::string text) {
  text.resize(std::min(text.find("\\u00"), text.size()));
  for (const std::string_view key : kSecretKeys) {
    const std::string quoted = fmt::format("\"{}\"", key);
    if (const auto at = text.find(quoted); at != std::string::npos) {
      // Drops all that follows the key: `{"a":1,"token":"x","b":2` turns into
      // `{"a":1,"token":"***"`.
      text.replace(at + quoted.size(), std::string::npos, fmt::format(":\"{}\"", kMask));
    }
  }
  return text;
}

std::string withoutSecrets(std::string_view body) {
  auto json = parseJson(body);
  if (!json) return cutAtFirstSecret(std::string(body));
  maskSecrets(*json);
  return writeJson(*json).value_or("");
}

}  // namespace

bool QuorrinErrorExtras::belongsTo(const QuorrinApiError& error) const {
  switch (error.kind()) {
    case QuorrinApiError::Kind::httpError: return !errorCode && httpStatus == error.number();
    case QuorrinApiError::Kind::apiError: return errorCode == error.errorCode();
    default: return false;
  }
}

void checkStatus(const HttpResponse& response) {
  if (response.status == 200) return;
  const auto body = jsonDictionary(response.body);
  throw withExtras(statusError(response.status, body), response.status, body,
                   findHeader(response.headers, "Retry-After"));
}

Json decodeAnswer(std::string_view body) {
  auto json = parseJson(body);
  if (!json) throw JsonError();
  if (!json->is_object()) throw QuorrinApiError::invalidResponse();

  const JsonView answer(json);
  // An answer without a code counts as failed, since -1 is not 0.
  const std::int64_t code = answer.integer("code").value_or(-1);
  if (code == 0) return std::move(*json);

  const auto error = QuorrinApiError::apiError(code, answer.text("msg", "message").value_or("Unknown error"),
                                               answer.nonEmptyText("error"));
  // No header is passed on here, so a retry hint can only come from the body.
  throw withExtras(error, 200, answer, std::nullopt);
}

void logBody(const DebugLog& log, std::string_view label, std::string_view body) {
  // The order matters: with logging off, the body is neither checked nor parsed.
  if (log.isEnabled() && isValidUtf8(body)) log("{}: {}", label, withoutSecrets(body));
}

}  // namespace quorrin
