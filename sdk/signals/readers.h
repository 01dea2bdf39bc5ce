#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/facts.h"
#include "platform/host.h"
#include "platform/storage.h"
#include "platform/time.h"

namespace quorrin {

/// What the service expects of this SDK's device, whatever it runs on.
inline constexpr const char* kSignalsArch = "x86_64";
inline constexpr const char* kSignalsManufacturer = "Apple";

/// "17.0" or "16.4.1": a patch level of 0 is left out. Nothing for an unknown version.
std::optional<std::string> osVersionString(const std::optional<SystemVersion>& version);
std::string modelIdentifier(const Host& host);
std::optional<std::string> userName(const Host& host);

/// A level from 0 to 1 as 0 to 100. Nothing for one that is negative or not finite.
std::optional<int> percent(std::optional<double> level);

/// "sandbox", "production" or "none".
const char* receiptKind(const std::optional<StoreReceipt>& receipt);

/// The stored time of the first launch, in milliseconds since 1970. Without a sound one, `now` becomes it.
std::int64_t readFirstLaunch(Store& defaults, WallTime now);

}  // namespace quorrin
