#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quorrin::native {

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
