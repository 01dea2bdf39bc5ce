#include "sdk/public/retry_hints.h"

#include <charconv>
#include <cmath>

#include "sdk/public/error_codes.h"
#include "sdk/support/text.h"

namespace quorrin {
namespace {

std::optional<std::int64_t> roundedUp(std::optional<double> seconds) {
  return seconds && *seconds >= 0 ? truncatedInteger(std::ceil(*seconds)) : std::nullopt;
}

/// A double would lose the last digits of a large integer.
std::optional<std::int64_t> roundedUp(JsonView number) {
  const auto whole = number.integer();
  return whole >= 0 ? whole : roundedUp(number.number());
}

/// C's notation, decimal or hexadecimal, whatever locale the app has set.
std::optional<double> parseReal(std::string_view text) {
  const double sign = text.starts_with('-') ? -1 : 1;
  if (text.starts_with('-') || text.starts_with('+')) text.remove_prefix(1);
  const bool isHex = text.starts_with("0x") || text.starts_with("0X");
  if (isHex) text.remove_prefix(2);
  if (text.starts_with('-')) return std::nullopt;

  double value = 0;
  const char* const end = text.data() + text.size();
  const auto parsed =
      std::from_chars(text.data(), end, value, isHex ? std::chars_format::hex : std::chars_format::general);
  return parsed.ec == std::errc() && parsed.ptr == end ? std::optional(sign * value) : std::nullopt;
}

std::optional<std::int64_t> retryAfterInBody(JsonView value) {
  if (const auto flag = value.boolean()) return *flag ? 1 : 0;
  if (const auto text = value.text()) return roundedUp(parseReal(trimBlanks(*text)));
  return roundedUp(value);
}

}  // namespace

std::optional<std::int64_t> parseNonNegativeInt(std::string_view text) {
  const auto value = parseInteger(trimBlanks(text));
  return value >= 0 ? value : std::nullopt;
}

std::optional<std::int64_t> parseRetryAfter(JsonView body, const std::optional<std::string>& header) {
  if (const auto seconds = retryAfterInBody(body["retry_after"])) return seconds;
  return parseNonNegativeInt(header.value_or(""));
}

bool boolOption(JsonView value, std::string_view code, bool serverTokenRetry) {
  if (const auto flag = value.boolean()) return *flag;
  if (const auto number = value.integer().value_or(-1); number == 0 || number == 1) return number == 1;
  return QuorrinErrorCodes::isRetryable(code, serverTokenRetry);
}

std::optional<std::int64_t> intOption(JsonView value) {
  if (const auto text = value.text()) return parseNonNegativeInt(*text);
  return roundedUp(value);
}

}  // namespace quorrin
