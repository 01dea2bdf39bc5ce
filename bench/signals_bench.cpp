#include <benchmark/benchmark.h>
#include <quorrin/linux.h>

#include <algorithm>
#include <vector>

#include "sdk/signals/client_signals.h"
#include "testing/main_loop.h"
#include "testing/temporary_folder.h"

namespace quorrin {
namespace {

using Milliseconds = std::chrono::duration<double, std::milli>;

Task<Milliseconds> timeOneCollection() {
  // Requests are a round trip apart, which gives the refresh after the last one its time.
  co_await sleepFor(2ms);
  const Instant start = systemRuntime().now();
  co_await QuorrinClientSignals::shared().collect(QuorrinCollectPlan());
  co_return systemRuntime().now() - start;
}

Milliseconds collectOnce() {
  std::optional<Milliseconds> took;
  spawn(systemRuntime().background(), timeOneCollection()).then([&](Milliseconds time) {
    systemRuntime().main().post([&took, time] { took = time; });
  });
  runMainLoopUntil([&] { return took.has_value(); });
  return took.value();
}

/// The built-in plan on this machine, from off the main thread. `median_ms` should be 1 or less.
void warmSignalCollection(benchmark::State& state) {
  const TemporaryFolder folder;
  setHostOptions({.stateDirectory = folder.path()});
  state.counters["first_ms"] = collectOnce().count();

  std::vector<Milliseconds> times;
  for ([[maybe_unused]] auto iteration : state) {
    times.push_back(collectOnce());
    state.SetIterationTime(times.back() / 1s);
  }
  std::ranges::sort(times);
  state.counters["median_ms"] = times[times.size() / 2].count();
}
BENCHMARK(warmSignalCollection)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(500);

}  // namespace
}  // namespace quorrin
