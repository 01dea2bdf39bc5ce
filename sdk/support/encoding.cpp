#include "sdk/support/encoding.h"

#include "platform/crypto.h"
#include "sdk/support/text.h"

namespace quorrin {
namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";
constexpr std::string_view kBase64Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string hexByteStrings(ByteView bytes, std::string_view separator) {
  std::string text;
  for (const unsigned char byte : bytes) {
    if (!text.empty()) text += separator;
    text += {kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
  }
  return text;
}

std::string sha256Hex(ByteView message) { return hexByteStrings(crypto::sha256(message)); }

std::string encodeBase64(ByteView bytes) {
  std::string text;
  unsigned pending = 0;
  int bits = 0;
  for (const unsigned char byte : bytes) {
    pending = pending << 8 | byte;
    for (bits += 8; bits >= 6; bits -= 6) text += kBase64Digits[pending >> (bits - 6) & 0x3F];
  }
  if (bits > 0) text += kBase64Digits[pending << (6 - bits) & 0x3F];
  return text.append((4 - text.size() % 4) % 4, '=');
}

std::optional<Bytes> decodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  text.remove_suffix(text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0);

  Bytes bytes;
  std::size_t pending = 0;
  int bits = 0;
  for (const char digit : text) {
    const std::size_t value = kBase64Digits.find(digit);
    if (value == std::string_view::npos) return std::nullopt;
    pending = pending << 6 | value;
    for (bits += 6; bits >= 8; bits -= 8) bytes += static_cast<char>(pending >> (bits - 8));
  }
  return bytes;
}

std::string randomUuid() {
  Bytes bytes = crypto::randomBytes(16);
  bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80);  // the standard variant

  std::string uuid = uppercased(hexByteStrings(bytes));
  for (const std::size_t dash : {8, 13, 18, 23}) uuid.insert(dash, "-");
  return uuid;
}

}  // namespace quorrin
