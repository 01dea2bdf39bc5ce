#include "sdk/signals/touch_sink.h"

#include <algorithm>
#include <cmath>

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
  if (const auto radius = touch.majorRadius; radius && !std::isnan(*radius)) {
    summary_.maxRadius = std::max(summary_.maxRadius.value_or(*radius), *radius);
  }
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
