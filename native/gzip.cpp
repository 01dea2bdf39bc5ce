#include "native/gzip.h"

#include <quorrin/native.h>

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

namespace quorrin::native {
namespace {

constexpr int kGzipWindowBits = MAX_WBITS + 16;
constexpr int kGzipOrZlibWindowBits = MAX_WBITS + 32;
constexpr int kMemoryLevel = 8;

/// zlib counts the bytes of one call in 32 bits.
constexpr size_t kMaxStreamSize = std::numeric_limits<uInt>::max();
constexpr size_t kMinInflateBufferSize = 4096;
constexpr size_t kMaxInflatedSize = 16 * 1024 * 1024;

/// Ends a stream that has been initialised.
using StreamOwner = std::unique_ptr<z_stream, int (*)(z_stream*)>;

z_stream stream_over(std::string_view input) {
  return {.next_in = as_bytes(input.data()), .avail_in = static_cast<uInt>(input.size())};
}

/// Grows `output` to `size` and has the stream go on writing where it stopped.
bool make_room(z_stream& stream, HeapBuffer& output, size_t size) {
  if (!output.resize(size)) return false;
  stream.next_out = output.data() + stream.total_out;
  stream.avail_out = static_cast<uInt>(size - stream.total_out);
  return true;
}

std::optional<HeapBuffer> written_part(const z_stream& stream, HeapBuffer output) {
  if (!output.resize(stream.total_out)) return std::nullopt;
  return output;
}

}  // namespace

std::optional<HeapBuffer> gzip_if_shorter(std::string_view input) {
  if (input.size() > kMaxStreamSize) return std::nullopt;
  z_stream stream = stream_over(input);
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kMemoryLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    return std::nullopt;
  }
  const StreamOwner owner(&stream, deflateEnd);

  HeapBuffer output;
  const size_t bound = deflateBound(&stream, input.size());
  if (bound > kMaxStreamSize || !make_room(stream, output, bound)) return std::nullopt;
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END || stream.total_out >= input.size()) return std::nullopt;
  return written_part(stream, std::move(output));
}

std::optional<HeapBuffer> gunzip(std::string_view input) {
  if (input.empty() || input.size() > kMaxStreamSize) return std::nullopt;
  z_stream stream = stream_over(input);
  if (inflateInit2(&stream, kGzipOrZlibWindowBits) != Z_OK) return std::nullopt;
  const StreamOwner owner(&stream, inflateEnd);

  HeapBuffer output;
  for (size_t size = std::max(4 * input.size(), kMinInflateBufferSize); output.size() < kMaxInflatedSize;
       size *= 2) {
    if (!make_room(stream, output, std::min(size, kMaxInflatedSize))) break;
    const int result = inflate(&stream, Z_NO_FLUSH);
    if (result == Z_STREAM_END) return written_part(stream, std::move(output));
    // Stopping with room to spare means that the input ran out.
    if (result != Z_OK || stream.avail_out > 0) break;
  }
  return std::nullopt;
}

}  // namespace quorrin::native

using namespace quorrin::native;

uint8_t* quorrin_gunzip(const void* input, size_t length, size_t* out_length) {
  if (!input || !out_length) return nullptr;

  auto inflated = gunzip(as_view(input, length));
  if (!inflated) return nullptr;
  *out_length = inflated->size();
  return std::move(*inflated).release();
}
