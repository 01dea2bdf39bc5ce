#pragma once

#include <string>
#include <variant>
#include <vector>

#include "platform/time.h"

namespace quorrin {

/// Each channel from 0 to 1.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  bool operator==(const Color&) const = default;
};

/// A loading indicator's ring: an arc with round caps around the centre of the indicator's square,
/// turning clockwise. Angles are radians, clockwise from three o'clock.
struct QuorrinLoadingRingView {
  double radius = 0;
  double lineWidth = 0;
  double startAngle = 0;
  double endAngle = 0;
  Duration period{};
};

/// A loading indicator's dots: discs whose opacity runs linearly through evenly spaced key frames. At
/// rest they are opaque.
struct QuorrinLoadingDotsView {
  struct Dot {
    double x = 0;
    double y = 0;
    double diameter = 0;
    std::vector<double> opacities;
  };

  std::vector<Dot> dots;
  Duration period{};
};

/// A loading indicator, described fully enough that a backend only has to draw it. Lengths are points,
/// inside a square of `size` whose origin is its top left corner.
struct Indicator {
  /// The system's own activity indicator.
  struct Spinner {};

  std::variant<Spinner, QuorrinLoadingRingView, QuorrinLoadingDotsView> shape;
  Color color;
  double size = 0;
  /// What a screen reader calls it.
  std::string label;
};

}  // namespace quorrin
