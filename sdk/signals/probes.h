#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

#include "sdk/signals/async_probe.h"
#include "sdk/signals/call_monitor.h"
#include "sdk/signals/collect_plan.h"
#include "sdk/signals/host_traits.h"
#include "sdk/signals/sources.h"

namespace quorrin {

/// What is kept from one collection to the next, because it is slow to read or arrives on its own. Safe to
/// use from any thread.
class Probes {
 public:
  explicit Probes(const SignalSources& sources);

  /// Starts to watch the network path and the calls. Call it once.
  void startMonitors();

  /// Renews the stale probes that `plan` allows. The promise gives those of its best tier a moment to
  /// take their first reading.
  Promise<> refreshStale(const QuorrinCollectPlan& plan);
  /// Renews the probes that `plan` allows and whose value changes often. The promise is for their end, or
  /// for that of the short time that a request can spare.
  Promise<> refreshVolatile(const QuorrinCollectPlan& plan);

  /// Nothing before the system's first report.
  std::optional<NetworkPath> path() const;
  /// When signals were first collected for this app, in milliseconds since 1970. The first call reads the
  /// disk.
  std::int64_t firstLaunchTimestamp();

  QuorrinAsyncProbe<double> refreshRate;
  QuorrinAsyncProbe<int> a11yFlags;
  QuorrinAsyncProbe<bool> keyguard;
  QuorrinAsyncProbe<int> volume;
  QuorrinAsyncProbe<Battery> battery;
  QuorrinAsyncProbe<QuorrinHostTraitValues> hostTraits;
  QuorrinCallMonitor calls;

 private:
  const SignalSources sources_;

  mutable std::mutex pathMutex_;
  std::optional<NetworkPath> path_;

  std::mutex firstLaunchMutex_;
  std::optional<std::int64_t> firstLaunch_;
};

}  // namespace quorrin
