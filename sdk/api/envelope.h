#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/bytes.h"
#include "platform/crypto.h"

namespace quorrin {

/// The layout of a sealed body: a version, flags, the nonce, and the ciphertext with its tag.
namespace envelope {

constexpr char kVersion = 0x01;
constexpr char kCompressed = 0x01;
constexpr char kEncrypted = 0x02;

constexpr std::size_t kNonceOffset = 2;
constexpr std::size_t kCiphertextOffset = kNonceOffset + crypto::kGcmNonceSize;
constexpr std::size_t kMinSize = kCiphertextOffset + crypto::kGcmTagSize;

constexpr bool hasFlag(ByteView blob, char flag) { return blob.size() > 1 && (blob[1] & flag) != 0; }

}  // namespace envelope

/// Seals `text` with a ticket's ephemeral key. Nothing unless the key begins with 64 hexadecimal digits.
std::optional<Bytes> sealPayload(const std::string& text, const std::string& key);

/// Nothing when `blob` does not open with that key.
std::optional<Bytes> unsealPayload(ByteView blob, const std::string& key);

}  // namespace quorrin
