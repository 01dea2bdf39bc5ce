#include "sdk/api/init_seal.h"

#include <gmock/gmock.h>

#define ZLIB_CONST
#include <zlib.h>

#include "platform/crypto.h"
#include "testing/service/crypto.h"
#include "tests/sdk/api/errors.h"

namespace quorrin {
namespace {

using namespace std::string_literals;

constexpr ByteView kKey = "0123456789abcdef0123456789abcdef";
constexpr const char* kUnreadable = "aes_gcm_decrypt_failed";

Bytes deflated(ByteView text) {
  Bytes output(compressBound(text.size()), '\0');
  z_stream stream{.next_in = reinterpret_cast<const Bytef*>(text.data()),
                  .avail_in = static_cast<uInt>(text.size()),
                  .next_out = reinterpret_cast<Bytef*>(output.data()),
                  .avail_out = static_cast<uInt>(output.size())};
  deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  deflate(&stream, Z_FINISH);
  output.resize(stream.total_out);
  deflateEnd(&stream);
  return output;
}

/// With a trailer that is all zeros.
Bytes gzipMember(const Bytes& afterHeader, char flags = 0) {
  return "\x1f\x8b\x08"s + flags + Bytes(6, '\0') + afterHeader + Bytes(8, '\0');
}

Bytes envelopeOf(ByteView content, char flags, ByteView key = kKey) {
  const Bytes nonce(12, 'n');
  return "\x01"s + flags + nonce + crypto::sealAesGcm(key, nonce, content).value();
}

Bytes opened(ByteView blob) { return openInitPayload(blob, QuorrinBootstrapKey(Bytes(kKey))); }

TEST(InitSeal, TheServiceOpensEverySealAndNoTwoShareAKey) {
  std::set<Bytes> keys;
  // Enough for the two characters in which URL-safe base64 differs to come up.
  for (int round = 0; round < 20; ++round) {
    const auto sealed = sealInitPayload("text", QuorrinServerKey::publicKeyBytes(), QuorrinServerKey::kId);
    EXPECT_THAT(sealed.ephPubB64, testing::MatchesRegex("[A-Za-z0-9_-]{43}"));
    EXPECT_THAT(sealed.blob, testing::AllOf(testing::StartsWith("\x01\x02"), testing::SizeIs(34)));
    const Bytes& key = sealed.bootstrapKey.raw();
    EXPECT_EQ(standin::bootstrapKeyFor(fmt::format("kid:{}|{}", sealed.kid, sealed.ephPubB64)), key);
    EXPECT_EQ(standin::unseal(sealed.blob, key), "text");
    EXPECT_TRUE(keys.insert(key).second);
  }
  EXPECT_EQ(errorOf([] { sealInitPayload("text", "short", 1); }), "malformed_server_public_key");
  EXPECT_EQ(errorOf([] { sealInitPayload("text", Bytes(32, '\0'), 1); }), "ecdh_failed");
}

TEST(InitSeal, AServerKeyTextMustBeTheUrlSafeBase64OfThirtyTwoBytes) {
  // Three bytes that give "----" and two that give "__8": both characters in which the alphabets differ.
  const std::string text = "----------------------------------------__8";
  Bytes bytes;
  for (int group = 0; group < 10; ++group) bytes += "\xfb\xef\xbe";
  EXPECT_EQ(QuorrinServerKey{text}.rawBytes(), bytes + "\xff\xff");

  for (const std::string& malformed : {text.substr(0, 42), text.substr(0, 41), text.substr(0, 42) + "=",
                                       text.substr(0, 20) + "=" + text.substr(21), "*" + text.substr(1)}) {
    EXPECT_EQ(errorOf([&] { QuorrinServerKey{malformed}.rawBytes(); }), "malformed_server_public_key")
        << malformed;
  }
  EXPECT_EQ(QuorrinServerKey::publicKeyBytes().size(), 32);
  EXPECT_FALSE(QuorrinServerKey::lookup(2));
}

TEST(InitSeal, OpensWhateverTheFlagsAndTheGzipHeaderHold) {
  EXPECT_EQ(opened(envelopeOf("", 0x02)), "");
  EXPECT_EQ(opened(envelopeOf("text", 0x06)), "text");
  const Bytes everyField = "\x01\x01"s + Bytes(257, '\0') + "name\0comment\0"s + "ck";
  EXPECT_EQ(opened(envelopeOf(gzipMember(everyField + deflated("text"), 0x1e), 0x03)), "text");
}

TEST(InitSeal, InflatesAnAnswerWholeUpToTheLimit) {
  const Bytes largest(16 << 20, 'a');
  EXPECT_TRUE(opened(envelopeOf(gzipMember(deflated(largest)), 0x03)) == largest);
  const Bytes tooLarge = envelopeOf(gzipMember(deflated(largest + "a")), 0x03);
  EXPECT_EQ(errorOf([&] { opened(tooLarge); }), kUnreadable);
}

TEST(InitSeal, NamesWhatIsWrongWithAnEnvelope) {
  const Bytes sound = envelopeOf("text", 0x02);
  const Bytes stream = deflated("a text that is long enough to be cut in two");
  const std::pair<Bytes, const char*> cases[] = {
      {sound.substr(0, 29), "blob_too_short"},
      {"\x02" + sound.substr(1), "unsupported_version: 0x2"},
      {envelopeOf("text", 0x01), "not_encrypted"},
      {sound + "x", kUnreadable},
      {envelopeOf("text", 0x02, "another key of thirty-two bytes!"), kUnreadable},
      {envelopeOf("\x78\x9c" + stream, 0x03), kUnreadable},
      {envelopeOf("\x1f\x8b", 0x03), kUnreadable},
      // Cut so late that most of the text has already come out.
      {envelopeOf(gzipMember(stream.substr(0, stream.size() - 3)), 0x03), kUnreadable},
      {envelopeOf(gzipMember(deflated("")), 0x03), kUnreadable},
      {envelopeOf(gzipMember("\xff\xff" + stream, 0x1c), 0x03), kUnreadable},
  };
  for (const auto& row : cases) {
    EXPECT_EQ(errorOf([&] { opened(row.first); }), row.second) << "row " << &row - cases;
  }
  EXPECT_EQ(errorOf([] { QuorrinBootstrapKey(Bytes(31, 'k')); }), "bootstrap_key_length_invalid");
}

}  // namespace
}  // namespace quorrin
