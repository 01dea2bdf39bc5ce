// The service's half of the cryptography. It shares no code with the SDK, so that a mistake there cannot
// cancel itself out here. Everything is safe to call from any thread.
#pragma once

#include <openssl/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorrin::standin {

using Bytes = std::string;
using ByteView = std::string_view;
using Key = std::shared_ptr<EVP_PKEY>;

std::string toHex(ByteView bytes);
std::string toBase64(ByteView bytes);
/// Both give no bytes for a malformed text. Base64 is the standard, padded kind.
Bytes fromHex(std::string_view text);
Bytes fromBase64(std::string_view text);

std::string randomHex(std::size_t bytes);
Bytes sha256(ByteView bytes);
Bytes hmacSha256(ByteView key, ByteView message);

/// Wraps `plain` in an envelope under a 32-byte key, compressed when it is long.
Bytes seal(ByteView plain, ByteView key);
std::optional<Bytes> unseal(ByteView envelope, ByteView key);

/// The key that a ticket request was sealed with, from its X-Captcha-Eph-Pub header; empty if that is
/// malformed.
Bytes bootstrapKeyFor(std::string_view header);

/// The private key `<name>.pem` of this build tree. Throws when it cannot be read.
Key loadServiceKey(const std::string& name);
Bytes signEd25519(const Key& key, ByteView message);

/// Null unless `spki` is the 91-byte DER form of a point on P-256.
Key parseP256(ByteView spki);
bool verifyP256(const Key& key, ByteView message, ByteView signature);

}  // namespace quorrin::standin
