/*
 * Decodes the key and the signature from base64 and verifies the message with the bytes; if either
 * fails to decode, the answer is false.
 */
#include "sdk/support/signature.h"

#include "platform/crypto.h"
#include "sdk/support/encoding.h"

namespace quorrin {

bool isSignedBy(std::string_view publicKey, std::string_view message, std::string_view signature) {
  const auto keyBytes = decodeBase64(publicKey);
  const auto signatureBytes = decodeBase64(signature);
  return keyBytes && signatureBytes && crypto::verifyEd25519(*keyBytes, message, *signatureBytes);
}

}  // namespace quorrin
