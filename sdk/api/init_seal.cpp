#include "sdk/api/init_seal.h"

#include <fmt/core.h>

#include <algorithm>
#include <utility>

#include "platform/crypto.h"
#include "sdk/api/envelope.h"
#include "sdk/api/gunzip.h"
#include "sdk/public/build_settings.h"
#include "sdk/support/encoding.h"

namespace quorrin {
namespace {

constexpr std::string_view initBootstrapInfo = "quorrin/init-bootstrap/v1";
constexpr std::size_t kKeySize = 32;

constexpr const char* kMalformedServerPublicKey = "malformed_server_public_key";
constexpr const char* kEcdhFailed = "ecdh_failed";
constexpr const char* kBootstrapKeyLengthInvalid = "bootstrap_key_length_invalid";
constexpr const char* kBlobTooShort = "blob_too_short";
constexpr const char* kNotEncrypted = "not_encrypted";
constexpr const char* kAesGcmDecryptFailed = "aes_gcm_decrypt_failed";

template <class T>
T orThrow(std::optional<T> value, const char* code) {
  if (!value) throw QuorrinInitCryptoError(code);
  return std::move(*value);
}

std::string encodeBase64Url(ByteView bytes) {
  std::string text = encodeBase64(bytes);
  std::ranges::replace(text, '+', '-');
  std::ranges::replace(text, '/', '_');
  std::erase(text, '=');
  return text;
}

std::optional<Bytes> decodeBase64Url(std::string text) {
  std::ranges::replace(text, '-', '+');
  std::ranges::replace(text, '_', '/');
  return decodeBase64(text.append((4 - text.size() % 4) % 4, '='));
}

}  // namespace

Bytes QuorrinServerKey::publicKeyBytes() {
  // Volatile, or the compiler would do the unmasking and store the plain text.
  const volatile std::uint8_t mask = settings::kBootstrapKeyMask;
  std::string text;
  for (const std::uint8_t masked : settings::kMaskedBootstrapKey) text += static_cast<char>(masked ^ mask);
  return orThrow(decodeBase64Url(std::move(text)), kMalformedServerPublicKey);
}

QuorrinInitSealResult sealInitPayload(ByteView plaintext, ByteView serverKey) {
  if (serverKey.size() != kKeySize) throw QuorrinInitCryptoError(kMalformedServerPublicKey);
  const auto agreement = orThrow(crypto::agreeX25519(serverKey), kEcdhFailed);
  Bytes key = orThrow(crypto::hkdfSha256(agreement.sharedSecret, initBootstrapInfo, kKeySize),
                      kBootstrapKeyLengthInvalid);

  const Bytes nonce = crypto::randomBytes(crypto::kGcmNonceSize);
  const Bytes sealed = orThrow(crypto::sealAesGcm(key, nonce, plaintext), kAesGcmDecryptFailed);
  return {.blob = Bytes{envelope::kVersion, envelope::kEncrypted} + nonce + sealed,
          .ephPubB64 = encodeBase64Url(agreement.publicKey),
          .bootstrapKey = std::move(key)};
}

Bytes openInitPayload(ByteView blob, ByteView bootstrapKey) {
  if (blob.size() < envelope::kMinSize) throw QuorrinInitCryptoError(kBlobTooShort);
  if (blob[0] != envelope::kVersion) {
    throw QuorrinInitCryptoError(
        fmt::format("unsupported_version: {:#x}", static_cast<std::uint8_t>(blob[0])));
  }
  if (!envelope::hasFlag(blob, envelope::kEncrypted)) throw QuorrinInitCryptoError(kNotEncrypted);

  const ByteView nonce = blob.substr(envelope::kNonceOffset, crypto::kGcmNonceSize);
  auto opened = crypto::openAesGcm(bootstrapKey, nonce, blob.substr(envelope::kCiphertextOffset));
  if (opened && envelope::hasFlag(blob, envelope::kCompressed)) opened = gunzipData(*opened);
  return orThrow(std::move(opened), kAesGcmDecryptFailed);
}

}  // namespace quorrin
