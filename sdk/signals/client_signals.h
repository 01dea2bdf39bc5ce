#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/task.h"
#include "sdk/signals/collect_plan.h"
#include "sdk/signals/manifest_store.h"
#include "sdk/signals/probes.h"
#include "sdk/signals/sources.h"
#include "sdk/support/json.h"

namespace quorrin {

struct QuorrinSignalSnapshot;

/// Gathers the signals that ticket and native-verify requests carry. The plan's must tier is read for each
/// request; its best tier is read in the background, and each request takes the last reading.
///
/// Safe to use from any thread. It must outlive the work that it starts.
class QuorrinClientSignals {
 public:
  struct Collected {
    /// {"v", "src", "device", "screen", "env", "net", "battery", "app"}
    Json signals;
  };

  QuorrinClientSignals(const SignalSources& sources, QuorrinCollectManifestStore& manifests);
  static QuorrinClientSignals& shared();

  /// Starts the monitors, the probes and a first reading of the best tier, once. Returns at once.
  void prewarm();

  /// Never fails: a signal that cannot be read is null or left out. It needs one turn of the main queue,
  /// for the screen. Beyond that it waits at most 500 ms for the best tier, 300 ms for the first host traits
  /// and 40 ms for the probes; for a caller on the main thread, not at all.
  Task<Collected> collect(QuorrinCollectPlan plan);

  /// Whether the environment asks for timing lines in the system's log.
  bool timingEnabled() const;

 private:
  struct PlanRun {
    std::string planHash;
    Promise<> end;
  };

  Task<Json> gather(QuorrinCollectPlan plan, bool mayWait);
  Promise<std::optional<Screen>> readScreen();

  Task<> runPrewarm();
  Task<> waitForBest(QuorrinCollectPlan plan);
  Promise<> collectBestForPlan(const QuorrinCollectPlan& plan);
  void scheduleBestRefresh(const QuorrinCollectPlan& plan);
  Promise<> startBestRun(Task<> run);
  Task<> collectBest(QuorrinCollectPlan plan);
  std::shared_ptr<const QuorrinSignalSnapshot> cachedBest() const;
  bool hasBestFor(const QuorrinCollectPlan& plan) const;

  double millisecondsSince(Instant start) const;
  void logCollection(const QuorrinCollectPlan& plan, const Json& signals, Instant start) const;
  void logTiming(std::string_view line) const;

  const SignalSources sources_;
  Runtime& runtime_;
  QuorrinCollectManifestStore& manifests_;
  Probes probes_;
  const Promise<> prewarmEnd_;

  mutable std::mutex mutex_;
  bool prewarmed_ = false;
  bool bestRunning_ = false;
  std::optional<PlanRun> planRun_;
  /// The last reading of the best tier, under whichever plan it was taken.
  std::shared_ptr<const QuorrinSignalSnapshot> cachedBest_;
};

}  // namespace quorrin
