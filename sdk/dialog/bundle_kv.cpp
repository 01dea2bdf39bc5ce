#include "sdk/dialog/bundle_kv.h"

namespace quorrin {
namespace {

constexpr std::string_view kSuite = "io.quorrin.bundle";

}  // namespace

QuorrinUserDefaultsKV::QuorrinUserDefaultsKV(Storage& storage) : defaults_(storage.defaults(kSuite)) {}

std::optional<std::string> QuorrinUserDefaultsKV::string(std::string_view key) const {
  return defaults_.read(key);
}

void QuorrinUserDefaultsKV::setString(std::string_view key, const std::string& value) {
  // Most dialogs bring the bundle of the one before, and should not wait for the disk to store it again.
  if (defaults_.read(key) != value) defaults_.write(key, value);
}

}  // namespace quorrin
