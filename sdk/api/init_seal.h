#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/bytes.h"

// The seal of the ticket request, made before the SDK and the service share any key: a secret is agreed
// with the service's public key, once for each attempt. Everything here is safe from any thread.

namespace quorrin {

/// Its text is an error code, of the kind that the service sends too.
class QuorrinInitCryptoError : public std::runtime_error {
 public:
  enum class Case {
    unknownServerKeyId,
    unsupportedVersion,
    unsupportedPlatformCrypto,
    malformedServerPublicKey,
    blobTooShort,
    notEncrypted,
    cipherTooShort,
    aesGcmDecryptFailed,
    jsonInvalid,
    bootstrapKeyLengthInvalid,
    ecdhFailed,
  };

  /// `detail` is the key id of `unknownServerKeyId` and the version byte of `unsupportedVersion`; the
  /// other cases have none.
  explicit QuorrinInitCryptoError(Case which, std::int64_t detail = 0);

  Case which() const { return which_; }

 private:
  Case which_;
};

/// An X25519 public key of the service's that this build carries.
struct QuorrinServerKey {
  /// The id of the key that every bootstrap seal uses.
  static constexpr int kId = 1;

  /// Nothing for an id that this build has no key for.
  static std::optional<QuorrinServerKey> lookup(int kid);
  /// The 32 bytes of the key `kId`. Throws `QuorrinInitCryptoError`.
  static Bytes publicKeyBytes();

  /// Throws `malformedServerPublicKey` unless `pubB64` is the base64 of 32 bytes.
  Bytes rawBytes() const;

  /// In unpadded URL-safe base64.
  std::string pubB64;
};

/// The key that opens the answer to one seal, and no other.
class QuorrinBootstrapKey {
 public:
  /// Throws `bootstrapKeyLengthInvalid` unless `raw` is 32 bytes.
  explicit QuorrinBootstrapKey(Bytes raw);

  const Bytes& raw() const { return raw_; }

 private:
  Bytes raw_;
};

struct QuorrinInitSealResult {
  /// The envelope, which is never compressed.
  Bytes blob;
  /// Our half of the agreement, in unpadded URL-safe base64.
  std::string ephPubB64;
  /// The id of the service's key that it was sealed to.
  int kid = 0;
  QuorrinBootstrapKey bootstrapKey;
};

/// Seals `plaintext` to the service's key `serverKey`, whose id is `kid`. Throws `QuorrinInitCryptoError`.
QuorrinInitSealResult sealInitPayload(ByteView plaintext, ByteView serverKey, int kid);

/// The body of an answer to a seal: inflated, when its flags say that it was compressed. Throws
/// `QuorrinInitCryptoError`.
Bytes openInitPayload(ByteView blob, const QuorrinBootstrapKey& key);

}  // namespace quorrin
