#include "sdk/signals/probes.h"

#include "sdk/signals/readers.h"
#include "sdk/support/deadline.h"

namespace quorrin {
namespace {

constexpr std::string_view kStateQueue = "io.quorrin.sdk.signals.state";
constexpr std::string_view kHostQueue = "io.quorrin.sdk.signals.host";
/// Asking a laptop's battery goes through its firmware, which can take a long time.
constexpr std::string_view kBatteryQueue = "io.quorrin.sdk.signals.battery";

/// How long the best tier waits for a probe's first reading: on the main queue, and from a system service.
constexpr auto kShortWait = 50ms;
constexpr auto kLongWait = 100ms;
/// How long a request waits for all its fresh readings.
constexpr auto kProbeDeadline = 40ms;

/// Promises the end of everything that was added to it.
class AllOf {
 public:
  AllOf() { end_.resolve(); }

  void add(const Promise<>& work) {
    const Promise<> both;
    end_.then([work, both](auto) { work.then([both](auto) { both.resolve(); }); });
    end_ = both;
  }

  const Promise<>& end() const { return end_; }

 private:
  Promise<> end_;
};

std::optional<double> readRefreshRate(Facts& facts) {
  const auto screen = facts.screen();
  return screen && screen->framesPerSecond >= 1 ? std::optional(screen->framesPerSecond) : std::nullopt;
}

std::optional<int> readA11yFlags(Facts& facts) {
  const auto state = facts.accessibility();
  if (!state) return std::nullopt;
  return (state->switchControl ? 1 : 0) | (state->assistiveTouch ? 2 : 0) | (state->guidedAccess ? 4 : 0);
}

}  // namespace

Probes::Probes(const SignalSources& sources)
    : refreshRate(sources.runtime, sources.runtime.main(), 30s,
                  [this] { return readRefreshRate(sources_.facts); }),
      a11yFlags(sources.runtime, sources.runtime.main(), 5s,
                [this] { return readA11yFlags(sources_.facts); }),
      keyguard(sources.runtime, sources.runtime.serialQueue(kStateQueue), 60s,
               [this] { return sources_.facts.hasPasscode(); }),
      volume(sources.runtime, sources.runtime.serialQueue(kStateQueue), 2s,
             [this] { return percent(sources_.facts.outputVolume()); }),
      battery(sources.runtime, sources.runtime.serialQueue(kBatteryQueue), 2s,
              [this] { return sources_.facts.battery(); }),
      hostTraits(sources.runtime, sources.runtime.serialQueue(kHostQueue), 60s,
                 [this] { return QuorrinHostTraitValues::collect(sources_); }),
      sources_(sources) {}

void Probes::startMonitors() {
  sources_.facts.watchNetworkPath([this](const NetworkPath& path) {
    const std::lock_guard lock(pathMutex_);
    path_ = path;
  });
  calls.start(sources_.facts);
}

Promise<> Probes::refreshStale(const QuorrinCollectPlan& plan) {
  AllOf firstReadings;
  const auto renew = [&](auto& probe, std::optional<Tier> tier, Duration wait) {
    if (!tier) return;
    const auto firstRun = probe.refreshIfStale();
    if (firstRun && tier == Tier::best) firstReadings.add(withDeadline(sources_.runtime, wait, *firstRun));
  };
  renew(refreshRate, plan.tier("screen.refresh_rate"), kShortWait);
  renew(a11yFlags, plan.tier("env.a11y_flags"), kShortWait);
  renew(keyguard, plan.tier("env.keyguard_secure"), kLongWait);
  renew(volume, plan.tier("env.volume_pct"), kLongWait);
  return firstReadings.end();
}

Promise<> Probes::refreshVolatile(const QuorrinCollectPlan& plan) {
  AllOf runs;
  if (plan.allows("env.volume_pct")) runs.add(volume.refresh());
  if (plan.allows("env.keyguard_secure")) runs.add(keyguard.refresh());
  if (plan.allows("env.a11y_flags")) runs.add(a11yFlags.refresh());
  if (plan.allows("battery.level") || plan.allows("battery.charging") || plan.allows("battery.source")) {
    runs.add(battery.refresh());
  }
  return withDeadline(sources_.runtime, kProbeDeadline, runs.end());
}

std::optional<NetworkPath> Probes::path() const {
  const std::lock_guard lock(pathMutex_);
  return path_;
}

std::int64_t Probes::firstLaunchTimestamp() {
  const std::lock_guard lock(firstLaunchMutex_);
  if (!firstLaunch_) firstLaunch_ = readFirstLaunch(sources_.defaults, sources_.runtime.wallTime());
  return *firstLaunch_;
}

}  // namespace quorrin
