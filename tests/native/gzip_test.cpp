#include <zlib.h>

#include "tests/native/helpers.h"

namespace quorrin::native {
namespace {

// {"ok":true}, compressed by Node.js.
constexpr char kGzipHex[] = "1f8b0800000000000003ab56cacf56b22a292a4dad0500905fd4a70b000000";
constexpr char kZlibHex[] = "789cab56cacf56b22a292a4dad050016e30411";

std::optional<std::string> inflated(const std::string& stream) {
  return take_buffer([&](size_t* length) { return quorrin_gunzip(stream.data(), stream.size(), length); });
}

std::string deflated(std::string bytes, int level = Z_BEST_SPEED) {
  uLongf length = compressBound(bytes.size());
  std::string stream(length, '\0');
  EXPECT_EQ(compress2(raw(stream), &length, raw(bytes), bytes.size(), level), Z_OK);
  return stream.substr(0, length);
}

TEST(Gunzip, ReadsGzipAndZlibStreams) {
  EXPECT_EQ(inflated(from_hex(kGzipHex)), R"({"ok":true})");
  EXPECT_EQ(inflated(from_hex(kZlibHex)), R"({"ok":true})");
  EXPECT_EQ(inflated(deflated("")), "");
}

TEST(Gunzip, RefusesAStreamThatIsCutShortOrCorrupt) {
  std::string stream = from_hex(kGzipHex);
  for (size_t length = 0; length < stream.size(); ++length) {
    EXPECT_EQ(inflated(stream.substr(0, length)), std::nullopt) << length;
  }
  // The input ends just as the first buffer is full.
  const std::string oneBuffer = deflated(std::string(4096, 'a'));
  EXPECT_EQ(inflated(oneBuffer.substr(0, oneBuffer.size() - 1)), std::nullopt);

  size_t length = 0;
  EXPECT_EQ(quorrin_gunzip(nullptr, 1, &length), nullptr);
  EXPECT_EQ(quorrin_gunzip(stream.data(), stream.size(), nullptr), nullptr);
  EXPECT_EQ(quorrin_gunzip(stream.data(), (size_t{1} << 32) + stream.size(), &length), nullptr);

  stream[stream.size() - 5] ^= 1;
  EXPECT_EQ(inflated(stream), std::nullopt);
}

TEST(Gunzip, InflatesSixteenMebibytesAndNotAByteMore) {
  const std::string most = repeated("0123456789abcdef", 1024 * 1024);
  for (int level : {Z_NO_COMPRESSION, Z_BEST_SPEED}) {
    EXPECT_TRUE(inflated(deflated(most, level)) == most) << level;
    EXPECT_FALSE(inflated(deflated(most + '!', level)).has_value()) << level;
  }
}

}  // namespace
}  // namespace quorrin::native
