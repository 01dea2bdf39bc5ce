#include "sdk/signals/readers.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include "sdk/support/json.h"

namespace quorrin {
namespace {

constexpr std::string_view kFirstLaunchName = "com.quorrin.sdk.first_seen";

std::optional<std::int64_t> roundedMillis(double seconds) {
  return truncatedInteger(std::round(seconds * 1000));
}

}  // namespace

std::optional<std::string> osVersionString(const std::optional<SystemVersion>& version) {
  if (!version) return std::nullopt;
  if (version->patch < 1) return fmt::format("{}.{}", version->major, version->minor);
  return fmt::format("{}.{}.{}", version->major, version->minor, version->patch);
}

std::string modelIdentifier(const Host& host) {
  return host.environment("SIMULATOR_MODEL_IDENTIFIER").value_or(host.system().machine);
}

std::optional<std::string> userName(const Host& host) {
  if (auto name = host.environment("USER")) return name;
  return host.environment("LOGNAME");
}

std::optional<int> percent(std::optional<double> level) {
  if (!level || !std::isfinite(*level) || *level < 0) return std::nullopt;
  return static_cast<int>(std::lround(std::min(*level, 1.0) * 100));
}

const char* receiptKind(const std::optional<StoreReceipt>& receipt) {
  if (receipt && receipt->fileName == "sandboxReceipt") return "sandbox";
  return receipt && receipt->exists ? "production" : "none";
}

std::int64_t readFirstLaunch(Store& defaults, WallTime now) {
  const auto stored = parseJson(defaults.read(kFirstLaunchName).value_or(""));
  const double storedAt = JsonView(stored).number().value_or(0);
  if (const auto millis = roundedMillis(storedAt); millis && storedAt > 0) return *millis;

  const double seconds = storedSeconds(now);
  defaults.write(kFirstLaunchName, Json(seconds).dump());
  return roundedMillis(seconds).value_or(0);
}

}  // namespace quorrin
