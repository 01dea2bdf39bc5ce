#include "sdk/api/init_seal.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "platform/crypto.h"
#include "sdk/api/envelope.h"
#include "sdk/api/gunzip.h"
#include "sdk/public/build_settings.h"
#include "sdk/support/encoding.h"

namespace quorrin {
namespace {

using Case = QuorrinInitCryptoError::Case;

constexpr std::string_view initBootstrapInfo = "quorrin/init-bootstrap/v1";
constexpr std::size_t kKeySize = 32;

/// By case, in the order of `Case`.
constexpr std::array<std::string_view, 11> kCaseTexts = {
    "unknown_server_key_id",
    "unsupported_version",
    "unsupported_platform_crypto",
    "malformed_server_public_key",
    "blob_too_short",
    "not_encrypted",
    "cipher_too_short",
    "aes_gcm_decrypt_failed",
    "json_invalid",
    "bootstrap_key_length_invalid",
    "ecdh_failed",
};

std::string caseText(Case which, std::int64_t detail) {
  const std::string_view text = kCaseTexts[static_cast<std::size_t>(which)];
  if (which == Case::unknownServerKeyId) return fmt::format("{}: kid={}", text, detail);
  if (which == Case::unsupportedVersion) return fmt::format("{}: {:#x}", text, detail);
  return std::string(text);
}

template <class T>
T orThrow(std::optional<T> value, Case which) {
  if (!value) throw QuorrinInitCryptoError(which);
  return std::move(*value);
}

std::string encodeBase64Url(ByteView bytes) {
  std::string text = encodeBase64(bytes);
  std::ranges::replace(text, '+', '-');
  std::ranges::replace(text, '/', '_');
  while (text.ends_with('=')) text.pop_back();
  return text;
}

/// Empty when the unmasked text is not ASCII.
std::string unmaskedKeyText() {
  // Volatile, or the compiler would do the unmasking and store the plain text.
  const volatile std::uint8_t mask = settings::kBootstrapKeyMask;
  std::string text;
  for (const std::uint8_t masked : settings::kMaskedBootstrapKey) {
    const auto character = static_cast<std::uint8_t>(masked ^ mask);
    if (character > 0x7f) return "";
    text += static_cast<char>(character);
  }
  return text;
}

}  // namespace

QuorrinInitCryptoError::QuorrinInitCryptoError(Case which, std::int64_t detail)
    : std::runtime_error(caseText(which, detail)), which_(which) {}

std::optional<QuorrinServerKey> QuorrinServerKey::lookup(int kid) {
  if (kid != kId) return std::nullopt;
  return QuorrinServerKey{unmaskedKeyText()};
}

Bytes QuorrinServerKey::publicKeyBytes() {
  const auto key = lookup(kId);
  if (!key) throw QuorrinInitCryptoError(Case::unknownServerKeyId, kId);
  return key->rawBytes();
}

Bytes QuorrinServerKey::rawBytes() const {
  std::string text = pubB64;
  std::ranges::replace(text, '-', '+');
  std::ranges::replace(text, '_', '/');
  // Padding makes any length whole but this one.
  if (text.size() % 4 == 1) throw QuorrinInitCryptoError(Case::malformedServerPublicKey);
  text.append((4 - text.size() % 4) % 4, '=');

  auto bytes = decodeBase64(text);
  if (!bytes || bytes->size() != kKeySize) throw QuorrinInitCryptoError(Case::malformedServerPublicKey);
  return std::move(*bytes);
}

QuorrinBootstrapKey::QuorrinBootstrapKey(Bytes raw) : raw_(std::move(raw)) {
  if (raw_.size() != kKeySize) throw QuorrinInitCryptoError(Case::bootstrapKeyLengthInvalid);
}

QuorrinInitSealResult sealInitPayload(ByteView plaintext, ByteView serverKey, int kid) {
  if (serverKey.size() != kKeySize) throw QuorrinInitCryptoError(Case::malformedServerPublicKey);
  const auto agreement = orThrow(crypto::agreeX25519(serverKey), Case::ecdhFailed);
  QuorrinBootstrapKey key(orThrow(crypto::hkdfSha256(agreement.sharedSecret, initBootstrapInfo, kKeySize),
                                  Case::bootstrapKeyLengthInvalid));

  const Bytes nonce = crypto::randomBytes(crypto::kGcmNonceSize);
  const Bytes sealed = orThrow(crypto::sealAesGcm(key.raw(), nonce, plaintext), Case::aesGcmDecryptFailed);
  return {.blob = Bytes{envelope::kVersion, envelope::kEncrypted} + nonce + sealed,
          .ephPubB64 = encodeBase64Url(agreement.publicKey),
          .kid = kid,
          .bootstrapKey = std::move(key)};
}

Bytes openInitPayload(ByteView blob, const QuorrinBootstrapKey& key) {
  if (blob.size() < envelope::kMinSize) throw QuorrinInitCryptoError(Case::blobTooShort);
  if (blob[0] != envelope::kVersion) {
    throw QuorrinInitCryptoError(Case::unsupportedVersion, static_cast<std::uint8_t>(blob[0]));
  }
  if (!envelope::hasFlag(blob, envelope::kEncrypted)) throw QuorrinInitCryptoError(Case::notEncrypted);

  const ByteView nonce = blob.substr(envelope::kNonceOffset, crypto::kGcmNonceSize);
  auto opened = crypto::openAesGcm(key.raw(), nonce, blob.substr(envelope::kCiphertextOffset));
  if (opened && envelope::hasFlag(blob, envelope::kCompressed)) opened = gunzipData(*opened);
  return orThrow(std::move(opened), Case::aesGcmDecryptFailed);
}

}  // namespace quorrin
