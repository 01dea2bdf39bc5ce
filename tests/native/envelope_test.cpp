#include <future>
#include <set>
#include <vector>

#include "tests/native/helpers.h"

namespace quorrin::native {
namespace {

constexpr char kKey[] = "a0a7aeb5bcc3cad1d8dfe6edf4fb020910171e252c333a41484f565d646b7279";
constexpr char kText[] = R"({"ok":true})";

// Sealed by Node.js: kText as it is, gzipped and zlib-compressed; the empty text; and "a\0b".
constexpr char kPlainHex[] =
    "01020102030405060708090a0b0c316590960f354574d4f90501082e1bb9d26d3f070b29977bfd7f9c";
constexpr char kGzipHex[] =
    "01030102030405060708090a0b0c55ccf7fd2d0f3106a19fd33f0231054604ee61deb29c4586f73cc439a1c0b9"
    "f1b69b61c1110185dfa57a8cc587bce7";
constexpr char kZlibHex[] =
    "01030102030405060708090a0b0c32db54abe7c067b48bb5522465fb53e2cdc35ad700c50d68650ba9c41ad2706da94a74";
constexpr char kEmptyHex[] = "01020102030405060708090a0b0cdd8f234cf58fcf3bf066f075d9c2c99a";
constexpr char kInnerNulHex[] = "01020102030405060708090a0b0c2b479dbd47d43c47375869a8ed1232cddee83f";

std::optional<std::string> sealed(const std::string& text, const std::string& key = kKey) {
  return take_buffer([&](size_t* length) { return quorrin_seal_payload(text.c_str(), key.c_str(), length); });
}

std::optional<std::string> opened(const std::string& envelope, const std::string& key = kKey) {
  return take_buffer([&](size_t* length) {
    char* text = quorrin_unseal_payload(envelope.data(), envelope.size(), key.c_str(), length);
    EXPECT_TRUE(!text || text[*length] == '\0');
    return text;
  });
}

std::string with_flags(std::string envelope, char flags) {
  envelope[1] = flags;
  return envelope;
}

TEST(Envelope, OpensWhatAPeerSealed) {
  EXPECT_EQ(opened(from_hex(kPlainHex)), kText);
  EXPECT_EQ(opened(from_hex(kGzipHex)), kText);
  EXPECT_EQ(opened(from_hex(kZlibHex)), kText);
  EXPECT_EQ(opened(from_hex(kEmptyHex)), "");
  EXPECT_EQ(opened(from_hex(kInnerNulHex)), std::string("a\0b", 3));
}

TEST(Envelope, CompressesWithGzipOnlyWhenThatSavesAByte) {
  for (size_t length = 0; length < 32; ++length) {
    const std::string text(length, 'a');
    const std::string envelope = sealed(text).value();
    EXPECT_EQ(opened(envelope), text);
    EXPECT_LE(envelope.size(), length + 30);
    EXPECT_EQ(envelope.substr(0, 2), envelope.size() < length + 30 ? "\x01\x03" : "\x01\x02") << length;
  }

  const std::string json = repeated(kText, 500);
  const std::string envelope = sealed(json).value();
  EXPECT_EQ(opened(envelope), json);
  EXPECT_EQ(opened(with_flags(envelope, 0x02)).value().substr(0, 2), "\x1f\x8b");
}

TEST(Envelope, ThreadsSealingAtOnceEachGetAFreshNonce) {
  std::vector<std::future<std::string>> seals;
  for (int i = 0; i < 8; ++i)
    seals.push_back(std::async(std::launch::async, [] { return sealed(kText).value(); }));

  std::set<std::string> nonces;
  for (auto& seal : seals) {
    const std::string envelope = seal.get();
    EXPECT_EQ(opened(envelope), kText);
    EXPECT_TRUE(nonces.insert(envelope.substr(2, 12)).second);
  }
}

TEST(Envelope, KeyIsTheFirst64HexDigitsOfEitherCase) {
  const std::string key = kKey;
  for (const std::string& same : {key + " and more", "A0A7AEB5" + key.substr(8)}) {
    EXPECT_EQ(opened(from_hex(kPlainHex), same), kText) << same;
    EXPECT_EQ(opened(sealed(kText, same).value()), kText) << same;
  }
  for (const std::string& bad :
       {std::string(), key.substr(0, 63), key.substr(0, 63) + "g", "-0" + key, "0x" + key}) {
    EXPECT_EQ(sealed(kText, bad), std::nullopt) << bad;
    EXPECT_EQ(opened(from_hex(kPlainHex), bad), std::nullopt) << bad;
  }
  EXPECT_EQ(opened(from_hex(kPlainHex), std::string(64, '0')), std::nullopt);
}

TEST(Envelope, AnyCutOrAnyFlippedBitOutsideTheFlagsIsRefused) {
  const std::string intact = from_hex(kPlainHex);
  for (size_t i = 0; i < intact.size(); ++i) {
    EXPECT_EQ(opened(intact.substr(0, i)), std::nullopt) << i;
    for (int bit = 0; i != 1 && bit < 8; ++bit) {
      std::string altered = intact;
      altered[i] ^= static_cast<char>(1 << bit);
      EXPECT_EQ(opened(altered), std::nullopt) << i;
    }
  }
}

TEST(Envelope, FlagsMustSayEncryptedAndUnknownOnesAreIgnored) {
  EXPECT_EQ(opened(with_flags(from_hex(kPlainHex), '\xfe')), kText);
  EXPECT_EQ(opened(with_flags(from_hex(kPlainHex), 0x00)), std::nullopt);
  EXPECT_EQ(opened(with_flags(from_hex(kGzipHex), 0x01)), std::nullopt);
  EXPECT_EQ(opened(with_flags(from_hex(kPlainHex), 0x03)), std::nullopt);
  EXPECT_EQ(opened(with_flags(from_hex(kEmptyHex), 0x03)), std::nullopt);
}

TEST(Envelope, RefusesEachMissingPointer) {
  const std::string envelope = from_hex(kPlainHex);
  size_t length = 0;
  EXPECT_EQ(quorrin_seal_payload(nullptr, kKey, &length), nullptr);
  EXPECT_EQ(quorrin_seal_payload(kText, nullptr, &length), nullptr);
  EXPECT_EQ(quorrin_seal_payload(kText, kKey, nullptr), nullptr);
  EXPECT_EQ(quorrin_unseal_payload(nullptr, envelope.size(), kKey, &length), nullptr);
  EXPECT_EQ(quorrin_unseal_payload(envelope.data(), envelope.size(), nullptr, &length), nullptr);
  EXPECT_EQ(quorrin_unseal_payload(envelope.data(), envelope.size(), kKey, nullptr), nullptr);
}

}  // namespace
}  // namespace quorrin::native
