#pragma once

#include <optional>

#include "platform/bytes.h"

namespace quorrin {

/// The content of one gzip member. Its checksums are not looked at: the envelope's tag has vouched for it.
/// Nothing when it is malformed, cut short or empty, or inflates to more than 16 MiB.
std::optional<Bytes> gunzipData(ByteView member);

}  // namespace quorrin
