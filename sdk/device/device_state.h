#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorrin {

/// What the device identity remembers for one app key. Times are seconds since 1970.
struct DeviceState {
  /// The current key, and when it was made.
  std::optional<std::string> tag;
  std::optional<double> created;
  /// The device id that the service assigned.
  std::optional<std::string> did;
  /// The key that is to follow the current one once the service has accepted it.
  std::optional<std::string> pendingTag;
  std::optional<double> pendingCreated;

  /// Damaged text, or a member of the wrong type, gives the empty state.
  static DeviceState decode(std::string_view text);
  std::optional<std::string> encode() const;

  bool operator==(const DeviceState&) const = default;
};

}  // namespace quorrin
