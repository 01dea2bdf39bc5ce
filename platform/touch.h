#pragma once

#include <optional>

namespace quorrin {

/// One observation of a finger, a stylus or a pressed pointer.
struct Touch {
  enum class Type { direct, indirect, stylus, indirectPointer, other };

  Type type = Type::other;
  double force = 0;
  /// Zero when the device does not sense force.
  double maximumForce = 0;
  /// In points; nothing when the device does not tell.
  std::optional<double> majorRadius;
};

}  // namespace quorrin
