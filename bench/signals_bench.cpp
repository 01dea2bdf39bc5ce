#include <benchmark/benchmark.h>

#include <vector>

#include "bench/host_app.h"
#include "bench/timing.h"
#include "sdk/signals/client_signals.h"

namespace quorrin {
namespace {

Task<double> timeOneCollection() {
  // Requests are a round trip apart, which gives the refresh after the last one its time.
  co_await sleepFor(2ms);
  const Stopwatch collecting;
  co_await QuorrinClientSignals::shared().collect(QuorrinCollectPlan());
  co_return collecting.milliseconds();
}

/// The built-in plan on this machine, from off the main thread.
void WarmSignalCollection(benchmark::State& state) {
  hostApp();
  runInBackground(timeOneCollection());

  std::vector<double> times;
  for ([[maybe_unused]] auto iteration : state) {
    times.push_back(runInBackground(timeOneCollection()));
    state.SetIterationTime(times.back() / 1000);
  }
  state.counters["median_ms"] = median(times);
}

BENCHMARK(WarmSignalCollection)->Iterations(500)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorrin
