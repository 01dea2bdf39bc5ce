#pragma once

#include <stdexcept>
#include <string>

#include "platform/bytes.h"

// The seal of the ticket request, made before the SDK and the service share any key: a secret is agreed
// with the service's public key, once for each attempt. Everything here is safe from any thread.

namespace quorrin {

/// Its text is an error code, of the kind that the service sends too.
class QuorrinInitCryptoError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The service's X25519 public key that this build carries.
namespace QuorrinServerKey {

constexpr int kId = 1;

/// Throws `QuorrinInitCryptoError`.
Bytes publicKeyBytes();

}  // namespace QuorrinServerKey

struct QuorrinInitSealResult {
  /// The envelope, which is never compressed.
  Bytes blob;
  /// Our half of the agreement, in unpadded URL-safe base64.
  std::string ephPubB64;
  /// Opens the answer to this envelope, and no other.
  Bytes bootstrapKey;
};

/// Throws `QuorrinInitCryptoError`.
QuorrinInitSealResult sealInitPayload(ByteView plaintext, ByteView serverKey);

/// Throws `QuorrinInitCryptoError`.
Bytes openInitPayload(ByteView blob, ByteView bootstrapKey);

}  // namespace quorrin
