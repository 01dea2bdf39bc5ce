#pragma once

#include <gtest/gtest.h>
#include <quorrin/native.h>

#include <optional>
#include <string>
#include <string_view>

namespace quorrin::native {

inline std::string from_hex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

inline uint8_t* raw(std::string& bytes) { return reinterpret_cast<uint8_t*>(bytes.data()); }

inline std::string repeated(std::string_view piece, size_t count) {
  std::string text;
  while (count-- > 0) text += piece;
  return text;
}

/// Copies and frees a text that the core returned.
inline std::optional<std::string> take_text(char* text) {
  if (!text) return std::nullopt;
  std::string copy = text;
  quorrin_free_string(text);
  return copy;
}

/// Copies and frees the buffer that `call(&length)` returns, and checks that a failure leaves the length
/// alone.
template <typename Call>
std::optional<std::string> take_buffer(Call call) {
  size_t length = SIZE_MAX;
  void* buffer = call(&length);
  if (!buffer) {
    EXPECT_EQ(length, SIZE_MAX);
    return std::nullopt;
  }
  std::string copy(static_cast<char*>(buffer), length);
  quorrin_free_string(buffer);
  return copy;
}

}  // namespace quorrin::native
