#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quorrin::native {

/// ASCII's classes of character, whatever the host app's locale.
/// @{
constexpr bool is_control(char c) { return static_cast<uint8_t>(c) < 0x20; }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_alphanumeric(char c) { return is_digit(c) || is_lower(c) || is_upper(c); }
/// @}

/// Whether every character of `text` passes `is_allowed`.
inline bool consists_of(std::string_view text, bool (*is_allowed)(char)) {
  return std::all_of(text.begin(), text.end(), is_allowed);
}

/// Writes two lowercase digits for each byte, and no NUL.
void hex_encode(std::string_view bytes, char* out);

/// Two lowercase digits for each byte.
std::string hex_encode(std::string_view bytes);

/// Fills `out` from exactly twice as many hex digits of either case. False for any other text.
[[nodiscard]] bool hex_decode(std::string_view hex, std::span<uint8_t> out);

/// The pieces, one after another.
template <typename... Pieces>
std::string concat(const Pieces&... pieces) {
  std::string text;
  (text.append(pieces), ...);
  return text;
}

/// Adds an item to a comma-separated list.
void append_to_list(std::string& list, std::string_view item);

}  // namespace quorrin::native
