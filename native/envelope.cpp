// The sealed envelope: version (1) | flags (1) | nonce (12) | ciphertext | tag (16).

#include <quorrin/native.h>

#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "native/gzip.h"
#include "native/heap.h"
#include "native/text.h"

namespace quorrin::native {
namespace {

constexpr size_t kVersionOffset = 0;
constexpr size_t kFlagsOffset = 1;
constexpr size_t kNonceOffset = 2;
constexpr size_t kNonceSize = 12;
constexpr size_t kBodyOffset = kNonceOffset + kNonceSize;
constexpr size_t kTagSize = 16;
constexpr size_t kOverhead = kBodyOffset + kTagSize;

constexpr uint8_t kVersion = 0x01;
constexpr uint8_t kCompressedFlag = 0x01;
constexpr uint8_t kEncryptedFlag = 0x02;

using Key = std::array<uint8_t, 32>;

std::optional<Key> parse_key(const char* text) {
  Key key;
  if (!text || !hex_decode({text, strnlen(text, 2 * key.size())}, key)) return std::nullopt;
  return key;
}

std::optional<HeapBuffer> encrypt(std::string_view body, uint8_t flags, const Key& key) {
  HeapBuffer envelope;
  if (!envelope.resize(body.size() + kOverhead)) return std::nullopt;
  envelope.data()[kVersionOffset] = kVersion;
  envelope.data()[kFlagsOffset] = flags;

  uint8_t* nonce = envelope.data() + kNonceOffset;
  uint8_t* ciphertext = envelope.data() + kBodyOffset;
  uint8_t* tag = ciphertext + body.size();
  if (quorrin_random_bytes(nonce, kNonceSize) != QUORRIN_STATUS_OK ||
      quorrin_aes_256_gcm_encrypt(key.data(), nonce, body.data(), body.size(), ciphertext, tag) !=
          QUORRIN_STATUS_OK) {
    return std::nullopt;
  }
  return envelope;
}

std::optional<HeapBuffer> decrypt(std::string_view envelope, const Key& key) {
  HeapBuffer body;
  if (!body.resize(envelope.size() - kOverhead)) return std::nullopt;

  const uint8_t* nonce = as_bytes(envelope.data()) + kNonceOffset;
  const uint8_t* ciphertext = as_bytes(envelope.data()) + kBodyOffset;
  const uint8_t* tag = ciphertext + body.size();
  if (quorrin_aes_256_gcm_decrypt(key.data(), nonce, ciphertext, body.size(), tag, body.data()) !=
      QUORRIN_STATUS_OK) {
    return std::nullopt;
  }
  return body;
}

std::optional<HeapBuffer> seal(std::string_view plaintext, const Key& key) {
  if (const auto compressed = gzip_if_shorter(plaintext)) {
    return encrypt(compressed->view(), kEncryptedFlag | kCompressedFlag, key);
  }
  return encrypt(plaintext, kEncryptedFlag, key);
}

std::optional<HeapBuffer> unseal(std::string_view envelope, const Key& key) {
  if (envelope.size() < kOverhead || envelope[kVersionOffset] != kVersion) return std::nullopt;
  const uint8_t flags = envelope[kFlagsOffset];
  if (!(flags & kEncryptedFlag)) return std::nullopt;

  auto body = decrypt(envelope, key);
  if (body && (flags & kCompressedFlag)) return gunzip(body->view());
  return body;
}

}  // namespace
}  // namespace quorrin::native

using namespace quorrin::native;

uint8_t* quorrin_seal_payload(const char* plaintext, const char* key_hex, size_t* out_length) {
  const auto key = parse_key(key_hex);
  if (!plaintext || !key || !out_length) return nullptr;

  auto envelope = seal(plaintext, *key);
  if (!envelope) return nullptr;
  *out_length = envelope->size();
  return std::move(*envelope).release();
}

char* quorrin_unseal_payload(const void* envelope, size_t length, const char* key_hex, size_t* out_length) {
  const auto key = parse_key(key_hex);
  if (!envelope || !key || !out_length) return nullptr;

  auto body = unseal(as_view(envelope, length), *key);
  if (!body) return nullptr;
  const size_t bodyLength = body->size();
  char* text = std::move(*body).release_as_text();
  if (text) *out_length = bodyLength;
  return text;
}
