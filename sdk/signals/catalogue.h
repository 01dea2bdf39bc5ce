#pragma once

#include <string_view>

#include "sdk/support/word_set.h"

namespace quorrin {

enum class Tier {
  /// Read afresh for every request.
  must,
  /// Read in the background; a request takes the last reading.
  best,
};

/// Collected for every request, whatever the plan says.
inline constexpr WordSet kAlwaysCollectSignalIds{
    "device.platform",  "device.model",     "device.manufacturer", "device.model_id", "device.arch",
    "device.cpu_cores", "device.mem_bytes", "screen.width",        "screen.height",   "screen.native_scale"};

/// Collected only when a manifest asks for them.
inline constexpr WordSet kDefaultOffSignalIds{"app.attest"};

/// Whether `id` is in this platform's catalogue. Only those are a manifest's to turn off or to move.
bool isInIosCatalogue(std::string_view id);

/// The tier of `id` where no manifest moves it.
Tier defaultTier(std::string_view id);

}  // namespace quorrin
