#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorrin::native {

/// A SHA-256 digest.
using Digest = std::array<uint8_t, 32>;

/// SHA-256 works through its input in blocks of this many bytes.
constexpr size_t kSha256BlockSize = 64;

/// Whether a caller's pointer and length can be read: only an empty input may be null.
inline bool is_readable(const void* data, size_t length) { return data != nullptr || length == 0; }

/// Bytes as mbedTLS and zlib take them.
inline const uint8_t* as_bytes(const void* data) { return static_cast<const uint8_t*>(data); }

/// Bytes as the core passes them around.
inline std::string_view as_view(const void* data, size_t length) {
  return {static_cast<const char*>(data), length};
}

/// The bytes of a digest or a block.
template <size_t kSize>
std::string_view as_view(const std::array<uint8_t, kSize>& bytes) {
  return as_view(bytes.data(), kSize);
}

/// Writes the `sizeof(Word)` bytes of `word`, the highest first.
template <typename Word>
void store_big_endian(Word word, uint8_t* out) {
  for (size_t i = sizeof(Word); i-- > 0; word >>= 8) out[i] = static_cast<uint8_t>(word);
}

}  // namespace quorrin::native
