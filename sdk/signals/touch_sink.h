#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/touch.h"

namespace quorrin {

struct QuorrinTouchSummary {
  /// Observations, not fingers: a finger that moves is counted again.
  std::int64_t count = 0;
  /// From 0 to 1. Nothing when no device sensed force.
  std::optional<double> maxForce;
  /// In points. Nothing when no device told a touch's size.
  std::optional<double> maxRadius;
  /// 1 finger, 2 indirect, 4 stylus, 8 pointer, 16 anything else.
  int typeBits = 0;
};

/// Sums up every touch on the dialog since the process started. Safe to use from any thread.
class QuorrinTouchSink {
 public:
  static QuorrinTouchSink& shared();

  void record(const Touch& touch);
  /// Nothing before the first touch.
  std::optional<QuorrinTouchSummary> snapshot() const;

 private:
  mutable std::mutex mutex_;
  QuorrinTouchSummary summary_;
};

/// Watches the touches on a dialog for the sink. It only looks: the page gets every touch as if it were not
/// there. Main thread only.
class QuorrinTouchProbeRecognizer {
 public:
  explicit QuorrinTouchProbeRecognizer(QuorrinTouchSink& sink) : sink_(sink) {}

  /// A press, or a move while pressed.
  void touched(const Touch& touch) const { sink_.record(touch); }

 private:
  QuorrinTouchSink& sink_;
};

}  // namespace quorrin
