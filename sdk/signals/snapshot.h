#pragma once

#include <map>

#include "sdk/signals/collect_plan.h"
#include "sdk/signals/pass.h"
#include "sdk/signals/sections.h"
#include "sdk/support/json.h"

namespace quorrin {

/// One reading of a plan's best tier.
struct QuorrinSignalSnapshot {
  /// Whether the pass that takes it must have the screen.
  static bool needsScreen(const QuorrinCollectPlan& plan);
  static QuorrinSignalSnapshot take(const QuorrinCollectPlan& plan, SignalPass& pass);

  QuorrinCollectPlan plan;
  std::map<const SignalKey*, Json> values;
};

/// The signals that `plan` allows: its must tier from `pass`, and as much of its best tier as `best` holds.
/// That may be null, or have been taken under another plan.
Json signalsDictionary(const QuorrinCollectPlan& plan, SignalPass& pass, const QuorrinSignalSnapshot* best);

}  // namespace quorrin
