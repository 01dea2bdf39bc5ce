#pragma once

#include <mbedtls/md.h>

#include <string_view>

#include "native/bytes.h"
#include "native/mbedtls_context.h"

namespace quorrin::native {

/// SHA-256, through mbedTLS's message-digest layer, for many messages that start alike: the prefix is hashed
/// once and its state cloned for each.
class PrefixHasher {
 public:
  /// False when mbedTLS fails, or lacks SHA-256.
  [[nodiscard]] bool start(std::string_view prefix) {
    const mbedtls_md_info_t* sha256 = mbedtls_md_info_from_type(MBEDTLS_MD_SHA256);
    return sha256 && mbedtls_md_setup(prefix_.get(), sha256, /*hmac=*/0) == 0 &&
           mbedtls_md_setup(message_.get(), sha256, /*hmac=*/0) == 0 &&
           mbedtls_md_starts(prefix_.get()) == 0 && feed(prefix_, prefix);
  }

  /// Hashes the prefix followed by `suffix`, which may be `digest` itself. False when mbedTLS fails.
  [[nodiscard]] bool hash(std::string_view suffix, Digest& digest) {
    return mbedtls_md_clone(message_.get(), prefix_.get()) == 0 && feed(message_, suffix) &&
           mbedtls_md_finish(message_.get(), digest.data()) == 0;
  }

 private:
  using State = MbedtlsContext<mbedtls_md_context_t, mbedtls_md_init, mbedtls_md_free>;

  static bool feed(State& state, std::string_view bytes) {
    return mbedtls_md_update(state.get(), as_bytes(bytes.data()), bytes.size()) == 0;
  }

  State prefix_;
  State message_;
};

}  // namespace quorrin::native
