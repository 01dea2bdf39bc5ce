#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace quorrin {

/// Two lower-case hexadecimal digits for each byte, joined by `separator`.
std::string hexByteStrings(ByteView bytes, std::string_view separator = {});

/// The SHA-256 of `message` as 64 lower-case hexadecimal digits.
std::string sha256Hex(ByteView message);

/// Standard base64, padded, on one line.
std::string encodeBase64(ByteView bytes);
/// Refuses white space, foreign characters and missing padding.
std::optional<Bytes> decodeBase64(std::string_view text);

/// A new random UUID, in upper case with dashes.
std::string randomUuid();

}  // namespace quorrin
