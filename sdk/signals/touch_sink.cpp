#include "sdk/signals/touch_sink.h"

#include <algorithm>

namespace quorrin {
namespace {

int typeBit(Touch::Type type) {
  switch (type) {
    case Touch::Type::direct: return 1;
    case Touch::Type::indirect: return 2;
    case Touch::Type::stylus: return 4;
    case Touch::Type::indirectPointer: return 8;
    case Touch::Type::other: break;
  }
  return 16;
}

}  // namespace

QuorrinTouchSink& QuorrinTouchSink::shared() {
  static auto& sink = *new QuorrinTouchSink;
  return sink;
}

void QuorrinTouchSink::record(const Touch& touch) {
  const std::lock_guard lock(mutex_);
  ++summary_.count;
  summary_.typeBits |= typeBit(touch.type);
  // With the operands in this order, a reading that is not a number changes nothing.
  summary_.maxRadius = std::max(summary_.maxRadius, touch.majorRadius);
  if (touch.maximumForce > 0) {
    const double force = std::max(summary_.maxForce.value_or(0), touch.force / touch.maximumForce);
    summary_.maxForce = std::min(force, 1.0);
  }
}

std::optional<QuorrinTouchSummary> QuorrinTouchSink::snapshot() const {
  const std::lock_guard lock(mutex_);
  return summary_.count > 0 ? std::optional(summary_) : std::nullopt;
}

}  // namespace quorrin
