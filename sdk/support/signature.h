#pragma once

#include <string_view>

namespace quorrin {

/// Whether `signature` is the Ed25519 signature of `message` under `publicKey`, both in strict base64.
bool isSignedBy(std::string_view publicKey, std::string_view message, std::string_view signature);

}  // namespace quorrin
