#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/timing.h"

namespace quorrin {
namespace {

constexpr int kPairs = 21;

/// Of one start, in milliseconds and MiB.
struct Starts {
  std::vector<double> untilMain;
  std::vector<double> untilEnd;
  std::vector<double> residentMiB;
};

/// The smallest GTK app that starts GTK and ends, linked to the shipped library (`linked_…`), against the
/// same app without it (`bare_…`), started in turn: from its start until `main` and until its end, and its
/// resident memory at `main`. `extra_ms` and `extra_mib`, what linking the SDK adds before `main`, should be
/// within 10 ms and 5 MiB.
void AppStart(benchmark::State& state) {
  Starts bare, linked;
  for ([[maybe_unused]] auto iteration : state) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> launcher(
        popen(("'" QUORRIN_START_UP "' " + std::to_string(kPairs)).c_str(), "r"), pclose);
    for (int pair = 0; launcher && pair < kPairs; ++pair) {
      double row[6];
      if (std::fscanf(launcher.get(), "%lf %lf %lf %lf %lf %lf", &row[0], &row[1], &row[2], &row[3], &row[4],
                      &row[5]) != 6) {
        break;
      }
      for (auto [starts, at] : {std::pair{&bare, 0}, std::pair{&linked, 3}}) {
        starts->untilMain.push_back(row[at]);
        starts->untilEnd.push_back(row[at + 1]);
        starts->residentMiB.push_back(row[at + 2]);
      }
    }
    if (linked.untilMain.size() != kPairs) return state.SkipWithError("An app did not start");
    state.SetIterationTime(median(linked.untilMain) / 1000);
  }
  state.counters["bare_ms"] = median(bare.untilMain);
  state.counters["linked_ms"] = median(linked.untilMain);
  state.counters["extra_ms"] = median(linked.untilMain) - median(bare.untilMain);
  state.counters["bare_end_ms"] = median(bare.untilEnd);
  state.counters["linked_end_ms"] = median(linked.untilEnd);
  state.counters["bare_mib"] = median(bare.residentMiB);
  state.counters["linked_mib"] = median(linked.residentMiB);
  state.counters["extra_mib"] = median(linked.residentMiB) - median(bare.residentMiB);
}
BENCHMARK(AppStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
}  // namespace quorrin
