#include "native/hmac_chain.h"

#include <mbedtls/md.h>

#include <algorithm>

#include "native/prefix_hasher.h"

namespace quorrin::native {
namespace {

constexpr uint64_t kRoundsPerClockReading = 256;

/// HMAC-SHA256 (RFC 2104) for many messages under one key, on mbedTLS's message-digest layer. Both of its
/// hashes begin with a block made of the key alone; hashing those once halves the cost of a short message.
class KeyedHmac {
 public:
  [[nodiscard]] bool start(std::string_view key) {
    Block block{};
    if (key.size() <= block.size()) {
      std::copy(key.begin(), key.end(), block.begin());
    } else if (!hash_key(key, block)) {
      return false;
    }
    return inner_.start(as_view(masked(block, kInnerPad))) && outer_.start(as_view(masked(block, kOuterPad)));
  }

  /// `message` may be `mac` itself.
  [[nodiscard]] bool sign(std::string_view message, Digest& mac) {
    return inner_.hash(message, mac) && outer_.hash(as_view(mac), mac);
  }

 private:
  using Block = std::array<uint8_t, kSha256BlockSize>;

  static constexpr uint8_t kInnerPad = 0x36;
  static constexpr uint8_t kOuterPad = 0x5C;

  /// A key longer than a block is replaced by its digest.
  static bool hash_key(std::string_view key, Block& block) {
    const mbedtls_md_info_t* sha256 = mbedtls_md_info_from_type(MBEDTLS_MD_SHA256);
    return sha256 && mbedtls_md(sha256, as_bytes(key.data()), key.size(), block.data()) == 0;
  }

  static Block masked(Block block, uint8_t pad) {
    for (uint8_t& byte : block) byte ^= pad;
    return block;
  }

  PrefixHasher inner_;
  PrefixHasher outer_;
};

}  // namespace

ChainResult hmac_chain(std::string_view key, std::string_view message, uint64_t rounds, Deadline deadline,
                       Digest& digest) {
  KeyedHmac hmac;
  if (!hmac.start(key) || !hmac.sign(message, digest)) return ChainResult::failed;

  for (uint64_t round = 1; round <= rounds; ++round) {
    if (round % kRoundsPerClockReading == 0 && Deadline::clock::now() >= deadline) {
      return ChainResult::outOfTime;
    }
    if (!hmac.sign(as_view(digest), digest)) return ChainResult::failed;
  }
  return ChainResult::done;
}

}  // namespace quorrin::native
