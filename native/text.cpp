#include "native/text.h"

#include <quorrin/native.h>

#include <charconv>
#include <cstring>

namespace quorrin::native {
namespace {

bool is_utf8_continuation(char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

void hex_encode(std::string_view bytes, char* out) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  for (uint8_t byte : bytes) {
    *out++ = kDigits[byte >> 4];
    *out++ = kDigits[byte & 0x0F];
  }
}

std::string hex_encode(std::string_view bytes) {
  std::string hex(2 * bytes.size(), '\0');
  hex_encode(bytes, hex.data());
  return hex;
}

bool hex_decode(std::string_view hex, std::span<uint8_t> out) {
  if (hex.size() != 2 * out.size()) return false;
  const char* pair = hex.data();
  for (uint8_t& byte : out) {
    if (std::from_chars(pair, pair + 2, byte, 16).ptr != pair + 2) return false;
    pair += 2;
  }
  return true;
}

void append_to_list(std::string& list, std::string_view item) {
  if (!list.empty()) list += ',';
  list += item;
}

}  // namespace quorrin::native

using namespace quorrin::native;

void quorrin_utf8_copy_capped(char* destination, size_t capacity, const char* source) {
  if (!destination || capacity == 0) return;
  if (!source) source = "";

  size_t length = strnlen(source, capacity - 1);
  while (length > 0 && is_utf8_continuation(source[length])) --length;
  std::memmove(destination, source, length);
  destination[length] = '\0';
}
