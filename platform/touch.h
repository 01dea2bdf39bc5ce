#pragma once

namespace quorrin {

/// One observation of a finger, a stylus or a pressed pointer.
struct Touch {
  enum class Type { direct, indirect, stylus, indirectPointer, other };

  Type type = Type::other;
  double force = 0;
  /// Zero when the device does not sense force.
  double maximumForce = 0;
  /// In points; zero when the device does not tell.
  double majorRadius = 0;
};

}  // namespace quorrin
