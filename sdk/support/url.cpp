/*
 * Checks text for bytes that rule out a URL, and escapes text to go into one. Both work byte by
 * byte, so C3 A9 passes the check and is encoded as "%C3%A9".
 */
#include "sdk/support/url.h"

#include <fmt/core.h>

#include <algorithm>

#include "sdk/support/text.h"

namespace quorrin {

bool isValidUrl(std::string_view text) {
  // As a signed char, a byte from 0x80 up would be negative and count as a control.
  const auto isControlOrBlank = [](unsigned char c) { return c <= ' ' || c == 0x7F; };
  return !text.empty() && std::ranges::none_of(text, isControlOrBlank) &&
         text.find_first_of("\"<>\\^`{|}") == std::string_view::npos;
}

std::string percentEncoded(std::string_view text, std::string_view alsoAllowed) {
  std::string encoded;
  for (const char c : text) {
    const std::string_view character(&c, 1);
    const bool isAlphanumeric = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (isAlphanumeric || contains("-._~", character) || contains(alsoAllowed, character)) {
      encoded += c;
    } else {
      encoded += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    }
  }
  return encoded;
}

}  // namespace quorrin
