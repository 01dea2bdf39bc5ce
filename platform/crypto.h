#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/bytes.h"

/// The system's cryptography. The backend defines these functions; all are safe from any thread.
namespace quorrin::crypto {

constexpr std::size_t kGcmNonceSize = 12;
constexpr std::size_t kGcmTagSize = 16;

/// Bytes fit for keys. Throws when the system has none to give.
Bytes randomBytes(std::size_t count);

Bytes sha256(ByteView message);

using Sha256State = std::array<std::uint32_t, 8>;
using Sha256Block = std::array<std::uint8_t, 64>;

/// SHA-256's bare compression function, for a search that hashes many messages with one beginning.
Sha256State sha256Compress(const Sha256State& state, const Sha256Block& block);

struct KeyAgreement {
  Bytes publicKey;
  Bytes sharedSecret;
};

/// Agrees a secret with an X25519 public key, from a key pair that is made for this call and forgotten.
std::optional<KeyAgreement> agreeX25519(ByteView peerPublicKey);

/// HKDF-SHA256 with an empty salt.
std::optional<Bytes> hkdfSha256(ByteView secret, ByteView info, std::size_t length);

/// AES-256-GCM without additional data. The sealed form is the ciphertext followed by its tag.
std::optional<Bytes> sealAesGcm(ByteView key, ByteView nonce, ByteView plaintext);
std::optional<Bytes> openAesGcm(ByteView key, ByteView nonce, ByteView sealed);

/// False also for a key or a signature of the wrong size.
bool verifyEd25519(ByteView publicKey, ByteView message, ByteView signature);

}  // namespace quorrin::crypto
