#pragma once

#include <mbedtls/sha256.h>

#include <string_view>

#include "native/bytes.h"
#include "native/mbedtls_context.h"

namespace quorrin::native {

/// SHA-256 for many messages that start alike: the prefix is hashed once and its state cloned for each.
class PrefixHasher {
 public:
  /// False when mbedTLS fails.
  [[nodiscard]] bool start(std::string_view prefix) {
    return mbedtls_sha256_starts_ret(prefix_.get(), /*is224=*/0) == 0 && feed(prefix_, prefix);
  }

  /// Hashes the prefix followed by `suffix`, which may be `digest` itself. False when mbedTLS fails.
  [[nodiscard]] bool hash(std::string_view suffix, Digest& digest) {
    mbedtls_sha256_clone(message_.get(), prefix_.get());
    return feed(message_, suffix) && mbedtls_sha256_finish_ret(message_.get(), digest.data()) == 0;
  }

 private:
  using State = MbedtlsContext<mbedtls_sha256_context, mbedtls_sha256_init, mbedtls_sha256_free>;

  static bool feed(State& state, std::string_view bytes) {
    return mbedtls_sha256_update_ret(state.get(), as_bytes(bytes.data()), bytes.size()) == 0;
  }

  State prefix_;
  State message_;
};

}  // namespace quorrin::native
