#include "sdk/client/device_id.h"

#include <fmt/core.h>
#include <quorrin/config.h>

#include <charconv>
#include <iterator>

#include "sdk/support/encoding.h"
#include "sdk/support/text.h"

namespace quorrin {
namespace {

constexpr std::string_view kKey = "quorrin_device_id";
constexpr std::string_view kFormerKey = "vx_captcha_device_id";
/// The longest id that the native challenge carries back: the service binds its answer to that id, so a
/// longer one would fail every verification.
constexpr std::size_t kMaxIdSize = 512;

/// An id that no request could carry reads as a damaged one, and is replaced.
std::optional<std::string> storedId(const Store& defaults, std::string_view key) {
  auto id = defaults.read(key);
  // Bytes that are not text would make every request unwritable.
  if (id && (id->empty() || id->size() > kMaxIdSize || !isValidUtf8(*id))) id.reset();
  return id;
}

std::string base36(std::int64_t number) {
  char digits[16];
  return {digits, std::to_chars(std::begin(digits), std::end(digits), number, 36).ptr};
}

std::string newId(WallTime now) {
  const std::string seed = sha256Hex(randomUuid());
  return fmt::format("{}_{}_{}", QuorrinConfig::platform, seed.substr(0, 16), base36(epochSeconds(now)));
}

}  // namespace

std::string legacyDeviceId(Store& defaults, WallTime now) {
  if (const auto id = storedId(defaults, kKey)) return *id;

  const auto former = storedId(defaults, kFormerKey);
  std::string id = former ? *former : newId(now);
  defaults.write(kKey, id);
  return id;
}

}  // namespace quorrin
