#pragma once

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "platform/bytes.h"
#include "platform/linux/owned.h"

namespace quorrin {

using OwnedKey = Owned<EVP_PKEY, EVP_PKEY_free>;
using OwnedKeyContext = Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;
using OwnedDigestContext = Owned<EVP_MD_CTX, EVP_MD_CTX_free>;

inline void freeOpenSslMemory(void* memory) { OPENSSL_free(memory); }
/// Bytes that OpenSSL allocated.
using OwnedOpenSslBytes = Owned<unsigned char, freeOpenSslMemory>;

/// Our bytes as OpenSSL reads and writes them.
inline const unsigned char* in(ByteView bytes) {
  return reinterpret_cast<const unsigned char*>(bytes.data());
}
inline unsigned char* out(Bytes& bytes) { return reinterpret_cast<unsigned char*>(bytes.data()); }

}  // namespace quorrin
