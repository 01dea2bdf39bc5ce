#include "native/json_values.h"

#include <charconv>

#include "native/text.h"

namespace quorrin::native {
namespace {

constexpr std::string_view kEscapeLetters = "\"\\/bfnrt";
constexpr std::string_view kEscapedBytes = "\"\\/\b\f\n\r\t";

constexpr char32_t kHighSurrogates = 0xD800;
constexpr char32_t kLowSurrogates = 0xDC00;
constexpr char32_t kSurrogateCount = 0x400;

bool is_in(char32_t surrogates, char32_t unit) {
  return unit >= surrogates && unit < surrogates + kSurrogateCount;
}

/// Takes one `\uXXXX` off the front of `rest`.
std::optional<char32_t> take_code_unit(std::string_view& rest) {
  uint8_t unit[2];
  if (!rest.starts_with("\\u") || !hex_decode(rest.substr(2, 4), unit)) return std::nullopt;
  rest.remove_prefix(6);
  return unit[0] << 8 | unit[1];
}

/// Takes one `\uXXXX`, or a surrogate pair of them, off the front of `rest`.
std::optional<char32_t> take_code_point(std::string_view& rest) {
  const auto first = take_code_unit(rest);
  if (!first || is_in(kLowSurrogates, *first)) return std::nullopt;
  if (!is_in(kHighSurrogates, *first)) return first;

  const auto second = take_code_unit(rest);
  if (!second || !is_in(kLowSurrogates, *second)) return std::nullopt;
  return 0x10000 + (*first - kHighSurrogates) * kSurrogateCount + (*second - kLowSurrogates);
}

void append_utf8(char32_t point, std::string& out) {
  constexpr uint8_t kLeadBits[] = {0x00, 0xC0, 0xE0, 0xF0};
  int trailing = (point >= 0x80) + (point >= 0x800) + (point >= 0x10000);
  out += static_cast<char>(kLeadBits[trailing] | point >> (6 * trailing));
  while (trailing-- > 0) out += static_cast<char>(0x80 | (point >> (6 * trailing) & 0x3F));
}

/// Moves one character, plain or escaped, from the front of `rest` to `out`.
bool decode_character(std::string_view& rest, std::string& out) {
  if (is_control(rest[0])) return false;
  if (rest[0] != '\\') {
    out += rest[0];
    rest.remove_prefix(1);
    return true;
  }
  if (const size_t letter = kEscapeLetters.find_first_of(rest.substr(1, 1));
      letter != std::string_view::npos) {
    out += kEscapedBytes[letter];
    rest.remove_prefix(2);
    return true;
  }
  const auto point = take_code_point(rest);
  if (point) append_utf8(*point, out);
  return point.has_value();
}

}  // namespace

std::optional<std::string_view> json_raw_string(std::string_view value) {
  if (!value.starts_with('"')) return std::nullopt;
  return value.substr(1, value.size() - 2);
}

std::optional<std::string> json_unescape_string(std::string_view value, size_t capacity) {
  const auto raw = json_raw_string(value);
  if (!raw) return std::nullopt;

  std::string bytes;
  for (std::string_view rest = *raw; !rest.empty();) {
    if (!decode_character(rest, bytes) || bytes.size() > capacity) return std::nullopt;
  }
  return bytes;
}

std::optional<std::string> json_hex_string(std::string_view value, size_t capacity) {
  const auto hex = json_raw_string(value);
  if (!hex || hex->empty() || hex->size() > 2 * capacity) return std::nullopt;

  std::string bytes(hex->size() / 2, '\0');
  if (!hex_decode(*hex, {reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()})) return std::nullopt;
  return bytes;
}

std::optional<uint64_t> json_parse_uint_range(std::string_view value, uint64_t min, uint64_t max) {
  uint64_t number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc() || number < min || number > max) return std::nullopt;

  const bool numberGoesOn = value.substr(end - value.data()).find_first_of(".eExX") == 0;
  if (numberGoesOn) return std::nullopt;
  return number;
}

}  // namespace quorrin::native
