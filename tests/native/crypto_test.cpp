/*
 * Checks the library's C functions for hashing, proof of work, encryption, key derivation and
 * random bytes against published vectors and values computed elsewhere. Besides the right answers,
 * the tests pin down what callers can rely on at the edges: length limits, missing pointers, and
 * buffers left untouched or zeroed on failure. Buffers are often filled with a marker first, so
 * that a missing or excessive write shows up.
 */
#include <mbedtls/gcm.h>
#include <mbedtls/hkdf.h>

#include <numeric>
#include <set>

#include "tests/native/helpers.h"

namespace quorrin::native {
namespace {

TEST(Sha256, MatchesKnownDigests) {
  std::string everyByte(256, '\0');
  std::iota(everyByte.begin(), everyByte.end(), 0);
  // A message of 55 bytes, its one marker byte and the 8-byte length fill a 64-byte block exactly.
  // The third message, with 56 bytes, is the first size that needs a second block.
  const std::pair<std::string, std::string> cases[] = {
      // NIST's examples.
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      // From Python's hashlib: the lengths at which the padding changes, and bytes with the high bit set.
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {everyByte, "40aff2e9d2d8922e47afd4648e6967497158785fbd1da870e7110266bf944880"},
  };
  for (const auto& [message, expected] : cases) {
    // 64 digits and a terminator. The marker lets the comparison below prove that the terminator
    // was written.
    std::string hex(65, '#');
    // The empty message goes in as a null pointer, which is valid as long as the length is 0.
    quorrin_sha256_hex(message.empty() ? nullptr : message.data(), message.size(), hex.data());
    EXPECT_EQ(hex, expected + '\0') << message.size() << " bytes";
  }
}

// The nonces are from Python's hashlib.
TEST(ProofOfWork, FindsTheSmallestNonce) {
  // At difficulty 0 the first nonce tried, 0, already qualifies.
  EXPECT_EQ(quorrin_pow_solve("quorrin", 0, 1), 0);
  EXPECT_EQ(quorrin_pow_solve("quorrin", 1, 100'000), 4);
  EXPECT_EQ(quorrin_pow_solve("quorrin", 8, 100'000), 466);
  EXPECT_EQ(quorrin_pow_solve("quorrin", 9, 100'000), 883);
  EXPECT_EQ(quorrin_pow_solve("quorrin", 16, 100'000), 17020);
  // A text of 62 bytes leaves just two of its 64-byte block free, so the nonce is handled next to
  // a block's end.
  EXPECT_EQ(quorrin_pow_solve(std::string(62, 'c').c_str(), 12, 100'000), 15);
}

TEST(ProofOfWork, GivesUpAtItsLimits) {
  // The limit is exclusive. The answer 466 is found when 467 nonces may be tried, counting from 0,
  // but not when 466 may.
  EXPECT_EQ(quorrin_pow_solve("quorrin", 8, 467), 466);
  EXPECT_EQ(quorrin_pow_solve("quorrin", 8, 466), -1);
  // Nonce 0 would qualify, but a limit of 0 allows no try at all.
  EXPECT_EQ(quorrin_pow_solve("quorrin", 0, 0), -1);
  // A digest has 256 bits, so 257 cannot be met. It has to be refused up front, since a search up
  // to this limit would practically never end.
  EXPECT_EQ(quorrin_pow_solve("quorrin", 257, UINT64_MAX), -1);
  EXPECT_EQ(quorrin_pow_solve(nullptr, 0, 1), -1);
}

// Test case 15 of McGrew and Viega's paper on GCM.
struct AesGcm : testing::Test {
  std::string key = from_hex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
  std::string iv = from_hex("cafebabefacedbaddecaf888");
  std::string plaintext = from_hex(
      "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
      "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255");
  std::string ciphertext = from_hex(
      "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
      "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad");
  std::string tag = from_hex("b094dac5d93471bdec1a502270e3cc6c");
  // Starts as zeros and has the length of the ciphertext, so a failed decryption must leave or
  // make it zeros again.
  std::string output = std::string(64, '\0');

  // Works on the fields as they stand, so a test can damage one of them and call this again.
  int32_t decrypt() {
    return quorrin_aes_256_gcm_decrypt(raw(key), raw(iv), ciphertext.data(), 64, raw(tag), output.data());
  }
};

TEST_F(AesGcm, MatchesThePublishedVector) {
  std::string madeTag(16, '\0');
  ASSERT_EQ(quorrin_aes_256_gcm_encrypt(raw(key), raw(iv), plaintext.data(), 64, output.data(), raw(madeTag)),
            0);
  EXPECT_EQ(output, ciphertext);
  EXPECT_EQ(madeTag, tag);

  // The output still holds the ciphertext from above, so the plaintext below can come only from
  // this call.
  ASSERT_EQ(decrypt(), 0);
  EXPECT_EQ(output, plaintext);
}

TEST_F(AesGcm, AFlippedBitFailsAuthenticationAndRevealsNothing) {
  for (std::string* part : {&key, &iv, &ciphertext, &tag}) {
    // Flips the lowest bit of the last byte. The same operation after the checks restores it, so
    // each round has a single damaged part.
    part->back() ^= 1;
    EXPECT_EQ(decrypt(), MBEDTLS_ERR_GCM_AUTH_FAILED);
    EXPECT_EQ(output, std::string(64, '\0'));
    part->back() ^= 1;
  }
}

TEST(Hmac, MatchesRfc4231) {
  // The second key has 131 bytes, more than the 64-byte block of SHA-256, so HMAC must hash it
  // before use.
  const struct {
    std::string key, data, mac;
  } cases[] = {
      {"Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (const auto& c : cases) {
    std::string mac(32, '\0');
    ASSERT_EQ(quorrin_hmac_sha256(c.key.data(), c.key.size(), c.data.data(), c.data.size(), raw(mac)), 0);
    EXPECT_EQ(mac, from_hex(c.mac));
  }
}

TEST(Hkdf, MatchesRfc5869AndItsLengthLimit) {
  const std::string key(22, '\x0b');
  const std::string salt = from_hex("000102030405060708090a0b0c");
  const std::string info = from_hex("f0f1f2f3f4f5f6f7f8f9");
  // 42 bytes take two rounds of 32, the second of them used in part.
  std::string output(42, '\0');

  ASSERT_EQ(quorrin_hkdf_sha256(key.data(), 22, salt.data(), 13, info.data(), 10, output.data(), 42), 0);
  EXPECT_EQ(output,
            from_hex("3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"));
  // Salt and info are optional: null is accepted for both when the length is 0.
  ASSERT_EQ(quorrin_hkdf_sha256(key.data(), 22, nullptr, 0, nullptr, 0, output.data(), 42), 0);
  EXPECT_EQ(output,
            from_hex("8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"));

  // HKDF can give at most 255 blocks of 32 bytes, which is 8160, so this is one byte too many.
  output.resize(8161);
  EXPECT_EQ(quorrin_hkdf_sha256(key.data(), 22, nullptr, 0, nullptr, 0, output.data(), output.size()),
            MBEDTLS_ERR_HKDF_BAD_INPUT_DATA);
}

TEST(RandomBytes, FillExactlyTheLengthAskedForAndNeverRepeat) {
  // The set starts with a piece of untouched marker, so any stretch of 20 bytes that was not
  // filled fails to insert. It outlives both calls, which makes a second call that repeats the
  // first fail too.
  std::set<std::string> pieces = {std::string(20, '#')};
  for (int call = 0; call < 2; ++call) {
    std::string buffer(3020, '#');
    ASSERT_EQ(quorrin_random_bytes(buffer.data(), 3000), 0);
    // A length of 0 succeeds and must not touch the marker at the end, which is checked below.
    ASSERT_EQ(quorrin_random_bytes(&buffer[3000], 0), 0);
    for (size_t i = 0; i < 3000; i += 20) EXPECT_TRUE(pieces.insert(buffer.substr(i, 20)).second) << i;
    EXPECT_EQ(buffer.substr(3000), std::string(20, '#'));
  }
}

TEST(Primitives, RefuseEachMissingPointer) {
  uint8_t in[32] = {};
  uint8_t out[65] = {};
  for (int missing = 0; missing < 5; ++missing) {
    SCOPED_TRACE(missing);
    // Replaces the pointer at one position by null and passes the others through, so a refusal can
    // come from that one alone.
    const auto arg = [&](int position, uint8_t* pointer) { return position == missing ? nullptr : pointer; };
    EXPECT_EQ(quorrin_aes_256_gcm_encrypt(arg(0, in), arg(1, in), arg(2, in), 1, arg(3, out), arg(4, out)),
              -1);
    EXPECT_EQ(quorrin_aes_256_gcm_decrypt(arg(0, in), arg(1, in), arg(2, in), 1, arg(3, in), arg(4, out)),
              -1);
    // Functions with fewer pointers are skipped once the position lies beyond their last one, as
    // nothing would be missing then and the call would succeed.
    if (missing < 4) {
      EXPECT_EQ(quorrin_hkdf_sha256(arg(0, in), 1, arg(1, in), 1, arg(2, in), 1, arg(3, out), 1), -1);
    }
    if (missing < 3) {
      EXPECT_EQ(quorrin_hmac_sha256(arg(0, in), 1, arg(1, in), 1, arg(2, out)), -1);
    }
    if (missing < 2) {
      // These two return nothing, so the test is that they come back and, as checked at the end,
      // leave the output alone.
      quorrin_sha256(arg(0, in), 1, arg(1, out));
      quorrin_sha256_hex(arg(0, in), 1, reinterpret_cast<char*>(arg(1, out)));
    }
  }
  // Null is refused even for a length of 0, unlike the empty message of the digest.
  EXPECT_EQ(quorrin_random_bytes(nullptr, 0), -1);
  EXPECT_EQ(out[0], 0);
}

}  // namespace
}  // namespace quorrin::native
