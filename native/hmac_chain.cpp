#include "native/hmac_chain.h"

#include <quorrin/native.h>

#include <algorithm>

#include "native/prefix_hasher.h"

namespace quorrin::native {
namespace {

constexpr uint64_t kRoundsPerClockReading = 256;

/// HMAC-SHA256 (RFC 2104) for many messages under one key. Both of its hashes begin with a block made of the
/// key alone; hashing those once halves the cost of a short message.
class KeyedHmac {
 public:
  [[nodiscard]] bool start(std::string_view key) {
    Block block{};
    if (key.size() > block.size()) {
      quorrin_sha256(key.data(), key.size(), block.data());
    } else {
      std::copy(key.begin(), key.end(), block.begin());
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
