#pragma once

#include <memory>
#include <optional>

#include "platform/bytes.h"
#include "platform/keychain.h"

namespace quorrin {

/// A new P-256 private key, in DER.
std::optional<Bytes> generateP256Key();

/// Null unless `der` is a P-256 private key. The key may sign on any thread.
std::shared_ptr<const SigningKey> loadP256Key(ByteView der);

}  // namespace quorrin
