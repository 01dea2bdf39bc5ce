#include "sdk/api/gunzip.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>

namespace quorrin {
namespace {

constexpr std::size_t kHeaderSize = 10;
constexpr std::size_t kTrailerSize = 8;
constexpr std::size_t kMaxInflatedSize = 16 << 20;

enum HeaderFlag { kHeaderChecksum = 0x02, kExtraField = 0x04, kFileName = 0x08, kComment = 0x10 };

/// Past the end of `member` when its header does not end.
std::size_t headerSize(ByteView member) {
  const auto byteAt = [&](std::size_t at) -> std::size_t { return static_cast<unsigned char>(member[at]); };
  const std::size_t flags = byteAt(3);

  std::size_t size = kHeaderSize;
  if (flags & kExtraField) size += 2 + byteAt(size) + 256 * byteAt(size + 1);
  for (const HeaderFlag text : {kFileName, kComment}) {
    if (flags & text) size = std::min(member.find('\0', size), member.size()) + 1;
  }
  return flags & kHeaderChecksum ? size + 2 : size;
}

std::optional<Bytes> inflateRaw(ByteView deflated) {
  z_stream stream{.next_in = reinterpret_cast<const Bytef*>(deflated.data()),
                  .avail_in = static_cast<uInt>(deflated.size())};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return std::nullopt;
  const std::unique_ptr<z_stream, int (*)(z_stream*)> owner(&stream, inflateEnd);

  Bytes inflated;
  std::array<char, 16384> chunk;
  int status = Z_OK;
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
    stream.avail_out = chunk.size();
    status = inflate(&stream, Z_NO_FLUSH);
    if (stream.total_out > kMaxInflatedSize) return std::nullopt;
    inflated.append(chunk.data(), chunk.size() - stream.avail_out);
  }
  if (status != Z_STREAM_END || inflated.empty()) return std::nullopt;
  return inflated;
}

}  // namespace

std::optional<Bytes> gunzipData(ByteView member) {
  if (member.size() < kHeaderSize + kTrailerSize || !member.starts_with("\x1f\x8b")) return std::nullopt;
  const std::size_t start = headerSize(member);
  if (start + kTrailerSize > member.size()) return std::nullopt;
  return inflateRaw(member.substr(start, member.size() - kTrailerSize - start));
}

}  // namespace quorrin
