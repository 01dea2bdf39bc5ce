#pragma once

#include <optional>
#include <string_view>

#include "native/heap.h"

namespace quorrin::native {

/// The gzip form of `input`. Nothing when that is no shorter, or cannot be made.
std::optional<HeapBuffer> gzip_if_shorter(std::string_view input);

/// Inflates a gzip or zlib stream. Nothing when it is corrupt, cut short or holds more than 16 MiB.
std::optional<HeapBuffer> gunzip(std::string_view input);

}  // namespace quorrin::native
