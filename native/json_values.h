#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

/// Readers for the values that the scanners find. Each gives nothing for a missing value or one of another
/// type.
namespace quorrin::native {

/// What stands between a string's quotes, escapes left as they are.
std::optional<std::string_view> json_raw_string(std::string_view value);

/// A string's bytes with its escapes decoded, when they are valid and no more than `capacity`.
std::optional<std::string> json_unescape_string(std::string_view value, size_t capacity);

/// The 1 to `capacity` bytes that a string of hex digits spells.
std::optional<std::string> json_hex_string(std::string_view value, size_t capacity);

/// A whole number from `min` to `max`, written without sign, fraction or exponent.
std::optional<uint64_t> json_parse_uint_range(std::string_view value, uint64_t min, uint64_t max);

}  // namespace quorrin::native
