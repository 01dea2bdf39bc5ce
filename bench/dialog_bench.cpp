#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/timing.h"

namespace quorrin {
namespace {

using Pipe = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

Pipe run(const std::string& command) { return {popen(command.c_str(), "r"), pclose}; }

/// In milliseconds.
struct Timings {
  std::vector<double> untilRevealed;
  std::vector<double> longestTurnBefore;
  std::vector<double> longestTurnUntilRevealed;

  /// Only a process that has never started WebKit is really cold, so each dialog gets a new one.
  bool measure(const std::string& mode) {
    const Pipe app = run("'" QUORRIN_FIRST_DIALOG "' " + mode);
    return app &&
           std::fscanf(app.get(), "%lf %lf %lf", &untilRevealed.emplace_back(),
                       &longestTurnBefore.emplace_back(), &longestTurnUntilRevealed.emplace_back()) == 3;
  }
};

/// The longest turn of a bare WebKitGTK app's main loop while it makes one web view: WebKit's own floor.
bool measureBareWebView(std::vector<double>& longestTurn) {
  const Pipe app = run("'" QUORRIN_BARE_WEB_VIEW "'");
  return app && std::fscanf(app.get(), "%lf", &longestTurn.emplace_back()) == 1;
}

/// From `verify` until the slider is on the screen. `share`, prewarmed over cold, should be 0.4 or less.
///
/// The longest that the app's main loop is held: `prewarm_stall_ms` while the prewarm loads and starts
/// WebKit, `cold_stall_ms` from a cold `verify` until its card shows, and `bare_stall_ms` in an app on
/// WebKitGTK alone that makes one web view. The first two should be within 2 ms of the third.
void DialogReveal(benchmark::State& state) {
  Timings prewarmed, cold;
  std::vector<double> bare;
  for ([[maybe_unused]] auto iteration : state) {
    if (!prewarmed.measure("prewarmed") || !cold.measure("cold") || !measureBareWebView(bare)) {
      return state.SkipWithError("No dialog showed");
    }
    state.SetIterationTime(prewarmed.untilRevealed.back() / 1000);
  }
  state.counters["prewarmed_ms"] = median(prewarmed.untilRevealed);
  state.counters["cold_ms"] = median(cold.untilRevealed);
  state.counters["share"] = median(prewarmed.untilRevealed) / median(cold.untilRevealed);
  state.counters["prewarm_stall_ms"] = median(prewarmed.longestTurnBefore);
  state.counters["cold_stall_ms"] = median(cold.longestTurnUntilRevealed);
  state.counters["bare_stall_ms"] = median(bare);
}
BENCHMARK(DialogReveal)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

/// A cold dialog in an app that trusts an authority, which signed the service's certificate, beside one in an
/// app that trusts the service's own certificate. Before its first page the dialog has to see each host's
/// certificate in the first case, and in the second it does not.
///
/// `authority_ms` and `own_ms`: from `verify` until the slider is on the screen. `authority_stall_ms` and
/// `own_stall_ms`: the longest that the app's main loop is held meanwhile. The two stalls should be within
/// 2 ms of each other.
void ColdDialogOverAnAuthority(benchmark::State& state) {
  Timings byAuthority, byItsOwn;
  for ([[maybe_unused]] auto iteration : state) {
    if (!byAuthority.measure("cold authority") || !byItsOwn.measure("cold")) {
      return state.SkipWithError("No dialog showed");
    }
    state.SetIterationTime(byAuthority.untilRevealed.back() / 1000);
  }
  state.counters["authority_ms"] = median(byAuthority.untilRevealed);
  state.counters["own_ms"] = median(byItsOwn.untilRevealed);
  state.counters["authority_stall_ms"] = median(byAuthority.longestTurnUntilRevealed);
  state.counters["own_stall_ms"] = median(byItsOwn.longestTurnUntilRevealed);
}
BENCHMARK(ColdDialogOverAnAuthority)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

/// A cold dialog without a presenter, beside a settings portal that takes every call and never answers. The
/// longest that the main loop is held with theme "auto", `auto_stall_ms`, should be within 2 ms of the same
/// with theme "light", `light_stall_ms`, which never asks for the desktop's colour scheme.
void DialogRevealBesideASilentPortal(benchmark::State& state) {
  Timings light, automatic;
  for ([[maybe_unused]] auto iteration : state) {
    if (!light.measure("silent-light") || !automatic.measure("silent-auto")) {
      return state.SkipWithError("No dialog showed");
    }
    state.SetIterationTime(automatic.untilRevealed.back() / 1000);
  }
  state.counters["light_stall_ms"] = median(light.longestTurnUntilRevealed);
  state.counters["auto_stall_ms"] = median(automatic.longestTurnUntilRevealed);
  state.counters["light_ms"] = median(light.untilRevealed);
  state.counters["auto_ms"] = median(automatic.untilRevealed);
}
BENCHMARK(DialogRevealBesideASilentPortal)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(7);

}  // namespace
}  // namespace quorrin
