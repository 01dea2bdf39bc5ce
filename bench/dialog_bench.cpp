#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/timing.h"

namespace quorrin {
namespace {

/// In milliseconds.
struct Timings {
  std::vector<double> untilRevealed;
  std::vector<double> longestTurn;

  /// Only a process that has never started WebKit is really cold, so each dialog gets a new one.
  bool measure(const std::string& mode) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> app(
        popen(("'" QUORRIN_FIRST_DIALOG "' " + mode).c_str(), "r"), pclose);
    return app &&
           std::fscanf(app.get(), "%lf %lf", &untilRevealed.emplace_back(), &longestTurn.emplace_back()) == 2;
  }
};

/// From `verify` until the slider is on the screen. `share`, prewarmed over cold, should be 0.4 or less.
/// `prewarm_stall_ms` is the longest that the prewarm holds the app's main loop.
void DialogReveal(benchmark::State& state) {
  Timings prewarmed, cold;
  for ([[maybe_unused]] auto iteration : state) {
    if (!prewarmed.measure("prewarmed") || !cold.measure("cold")) {
      return state.SkipWithError("No dialog showed");
    }
    state.SetIterationTime(prewarmed.untilRevealed.back() / 1000);
  }
  state.counters["prewarmed_ms"] = median(prewarmed.untilRevealed);
  state.counters["cold_ms"] = median(cold.untilRevealed);
  state.counters["share"] = median(prewarmed.untilRevealed) / median(cold.untilRevealed);
  state.counters["prewarm_stall_ms"] = median(prewarmed.longestTurn);
}
BENCHMARK(DialogReveal)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

}  // namespace
}  // namespace quorrin
