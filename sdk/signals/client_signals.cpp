#include "sdk/signals/client_signals.h"

#include <fmt/format.h>

#include <utility>
#include <vector>

#include "sdk/device/app_attest.h"
#include "sdk/signals/snapshot.h"
#include "sdk/signals/touch_sink.h"
#include "sdk/support/deadline.h"

namespace quorrin {
namespace {

constexpr std::string_view kBestQueue = "io.quorrin.sdk.signals.best";
/// A request waits for the work on this one, which therefore never queues behind a routine refresh.
constexpr std::string_view kBestPlanQueue = "io.quorrin.sdk.signals.best.plan";

constexpr auto kBestTierWait = 500ms;
constexpr auto kHostTraitsWait = 300ms;

}  // namespace

QuorrinClientSignals::QuorrinClientSignals(const SignalSources& sources,
                                           QuorrinCollectManifestStore& manifests)
    : sources_(sources), runtime_(sources.runtime), manifests_(manifests), probes_(sources) {}

QuorrinClientSignals& QuorrinClientSignals::shared() {
  static auto& signals = *new QuorrinClientSignals(
      {systemRuntime(), systemHost(), systemFacts(), systemKeychain(), systemStorage().defaults(),
       QuorrinAppAttest::shared(), QuorrinTouchSink::shared()},
      QuorrinCollectManifestStore::shared());
  return signals;
}

// Collecting

Task<QuorrinClientSignals::Collected> QuorrinClientSignals::collect(QuorrinCollectPlan plan) {
  const Instant start = runtime_.now();
  const bool mayWait = !runtime_.isMainThread();
  prewarm();

  Collected collected;
  collected.signals = co_await gather(plan, mayWait).on(runtime_.background());
  scheduleBestRefresh(plan);
  logCollection(plan, collected.signals, start);
  co_return collected;
}

Task<Json> QuorrinClientSignals::gather(QuorrinCollectPlan plan, bool mayWait) {
  const auto screen = readScreen();
  const auto freshProbes = probes_.refreshVolatile(plan);
  const auto firstTraits = probes_.hostTraits.refreshIfStale();
  if (mayWait) {
    co_await waitForBest(plan);
    if (firstTraits) co_await withDeadline(runtime_, kHostTraitsWait, *firstTraits);
    co_await freshProbes;
  }

  SignalPass pass(sources_, probes_, co_await screen);
  co_return signalsDictionary(plan, pass, cachedBest().get());
}

Promise<std::optional<Screen>> QuorrinClientSignals::readScreen() {
  return runOn(runtime_.main(), [this] { return sources_.facts.screen(); });
}

// The best tier

void QuorrinClientSignals::prewarm() {
  {
    const std::lock_guard lock(mutex_);
    if (std::exchange(prewarmed_, true)) return;
    bestRunning_ = true;
  }
  logTiming("prewarm start");
  startBestRun(runPrewarm()).then([end = prewarmEnd_](auto) { end.resolve(); });
}

Task<> QuorrinClientSignals::runPrewarm() {
  const Instant start = runtime_.now();
  probes_.startMonitors();
  probes_.hostTraits.refreshIfStale();
  co_await collectBest(manifests_.currentPlan(runtime_.wallTime()));
  logTiming(fmt::format("prewarm end after {:.0f} ms", millisecondsSince(start)));
}

Task<> QuorrinClientSignals::waitForBest(QuorrinCollectPlan plan) {
  if (hasBestFor(plan)) co_return;
  const Instant deadline = runtime_.now() + kBestTierWait;
  co_await withDeadline(runtime_, kBestTierWait, prewarmEnd_);
  if (hasBestFor(plan)) co_return;
  co_await withDeadline(runtime_, deadline - runtime_.now(), collectBestForPlan(plan));
}

Promise<> QuorrinClientSignals::collectBestForPlan(const QuorrinCollectPlan& plan) {
  const PlanRun run{.planHash = std::string(plan.hash())};
  {
    const std::lock_guard lock(mutex_);
    if (planRun_ && planRun_->planHash == run.planHash) return planRun_->end;
    planRun_ = run;
  }
  const auto ended = [this, run](auto) {
    {
      const std::lock_guard lock(mutex_);
      if (planRun_ && planRun_->planHash == run.planHash) planRun_.reset();
    }
    run.end.resolve();
  };
  try {
    spawn(runtime_.serialQueue(kBestPlanQueue), collectBest(plan)).then(ended);
  } catch (...) {
    // Out of memory: the run ends at once, so that nobody waits for it and the next one starts afresh.
    ended(std::monostate());
  }
  return run.end;
}

void QuorrinClientSignals::scheduleBestRefresh(const QuorrinCollectPlan& plan) {
  {
    const std::lock_guard lock(mutex_);
    if (std::exchange(bestRunning_, true)) return;
  }
  startBestRun(collectBest(plan));
}

Promise<> QuorrinClientSignals::startBestRun(Task<> run) {
  const auto ended = [this](auto) {
    const std::lock_guard lock(mutex_);
    bestRunning_ = false;
  };
  try {
    auto end = spawn(runtime_.serialQueue(kBestQueue), std::move(run));
    end.then(ended);
    return end;
  } catch (...) {
    // Out of memory: nothing runs, and a later refresh may start.
    ended(std::monostate());
    throw;
  }
}

Task<> QuorrinClientSignals::collectBest(QuorrinCollectPlan plan) {
  const auto firstReadings = probes_.refreshStale(plan);
  std::optional<Screen> screen;
  if (QuorrinSignalSnapshot::needsScreen(plan)) screen = co_await readScreen();
  co_await firstReadings;

  SignalPass pass(sources_, probes_, screen);
  auto snapshot = std::make_shared<const QuorrinSignalSnapshot>(QuorrinSignalSnapshot::take(plan, pass));
  const std::lock_guard lock(mutex_);
  cachedBest_ = std::move(snapshot);
}

std::shared_ptr<const QuorrinSignalSnapshot> QuorrinClientSignals::cachedBest() const {
  const std::lock_guard lock(mutex_);
  return cachedBest_;
}

bool QuorrinClientSignals::hasBestFor(const QuorrinCollectPlan& plan) const {
  const auto best = cachedBest();
  return best && best->plan.hash() == plan.hash();
}

// Timing

bool QuorrinClientSignals::timingEnabled() const {
  return sources_.host.environment("QUORRIN_SIGNALS_TIMING") == "1";
}

double QuorrinClientSignals::millisecondsSince(Instant start) const {
  return std::chrono::duration<double, std::milli>(runtime_.now() - start).count();
}

void QuorrinClientSignals::logCollection(const QuorrinCollectPlan& plan, const Json& signals,
                                         Instant start) const {
  if (!timingEnabled()) return;
  logTiming(fmt::format("signals collected in {:.2f} ms (main thread: {})", millisecondsSince(start),
                        runtime_.isMainThread() ? "yes" : "no"));

  std::vector<std::string> netKeys;
  for (const auto& member : signals["net"].items()) netKeys.push_back(member.key());
  logTiming(fmt::format("collect_v={} collect_hash={} net keys={}", plan.version(), plan.hash(),
                        fmt::join(netKeys, ",")));
}

void QuorrinClientSignals::logTiming(std::string_view line) const {
  if (timingEnabled()) sources_.host.systemLog(fmt::format("[Quorrin] {}", line));
}

}  // namespace quorrin
