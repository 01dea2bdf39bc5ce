// SHA-256 as FIPS 180-4 defines it, without the crypto library and without the heap, so that it cannot fail.

#include <quorrin/native.h>

#include <algorithm>
#include <array>
#include <bit>

#include "native/bytes.h"
#include "native/text.h"

namespace quorrin::native {
namespace {

using State = std::array<uint32_t, 8>;
using Words = std::array<uint32_t, 64>;

constexpr State kInitialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr Words kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

Words schedule(const uint8_t* block) {
  Words w;
  for (size_t i = 0; i < 16; ++i, block += 4) {
    w[i] = uint32_t{block[0]} << 24 | uint32_t{block[1]} << 16 | uint32_t{block[2]} << 8 | block[3];
  }
  for (size_t i = 16; i < w.size(); ++i) {
    const uint32_t s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  return w;
}

void compress(State& state, const uint8_t* block) {
  const Words w = schedule(block);
  State working = state;
  for (size_t i = 0; i < w.size(); ++i) {
    const auto [a, b, c, d, e, f, g, h] = working;
    const uint32_t choice = (e & f) ^ (~e & g);
    const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    const uint32_t t1 =
        h + (std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25)) + choice + kRoundConstants[i] + w[i];
    const uint32_t t2 = (std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22)) + majority;
    working = {t1 + t2, a, b, c, d + t1, e, f, g};
  }
  for (size_t i = 0; i < state.size(); ++i) state[i] += working[i];
}

/// Hashes the bytes that fill no whole block, and the padding that ends a message of `length` bytes.
void compress_tail(State& state, const uint8_t* tail, uint64_t length) {
  const size_t used = length % kSha256BlockSize;
  std::array<uint8_t, kSha256BlockSize> block{};
  std::copy_n(tail, used, block.begin());
  block[used] = 0x80;

  constexpr size_t kBitCountOffset = kSha256BlockSize - sizeof(length);
  if (used >= kBitCountOffset) {
    compress(state, block.data());
    block = {};
  }
  store_big_endian(length * 8, &block[kBitCountOffset]);
  compress(state, block.data());
}

}  // namespace
}  // namespace quorrin::native

using namespace quorrin::native;

void quorrin_sha256(const void* data, size_t length, uint8_t digest[32]) {
  if (!digest || !is_readable(data, length)) return;

  State state = kInitialState;
  const uint8_t* next = as_bytes(data);
  for (size_t blocks = length / kSha256BlockSize; blocks > 0; --blocks, next += kSha256BlockSize) {
    compress(state, next);
  }
  compress_tail(state, next, length);
  for (size_t i = 0; i < state.size(); ++i) store_big_endian(state[i], digest + 4 * i);
}

void quorrin_sha256_hex(const void* data, size_t length, char hex[65]) {
  if (!hex || !is_readable(data, length)) return;

  Digest digest;
  quorrin_sha256(data, length, digest.data());
  hex_encode(as_view(digest), hex);
  hex[2 * digest.size()] = '\0';
}
