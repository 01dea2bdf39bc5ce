#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace quorrin {

/// Times `subject` and `reference` in turn, so that both meet the same machine, and reports the counters
/// `subject` and `reference` (items a second) and `ratio` (how many times faster the subject is).
///
/// Each callable does one batch of work, a few milliseconds' worth, and returns how many items that was.
void measureRatio(benchmark::State& state, auto subject, auto reference) {
  struct Tally {
    double items = 0;
    std::chrono::duration<double> time{};
    double rate() const { return items / time.count(); }
  };
  const auto run = [](auto& batch, Tally& tally) {
    const auto start = std::chrono::steady_clock::now();
    tally.items += static_cast<double>(batch());
    tally.time += std::chrono::steady_clock::now() - start;
  };

  Tally ofSubject, ofReference;
  for ([[maybe_unused]] auto iteration : state) {
    run(subject, ofSubject);
    run(reference, ofReference);
  }
  state.counters["subject"] = ofSubject.rate();
  state.counters["reference"] = ofReference.rate();
  state.counters["ratio"] = ofSubject.rate() / ofReference.rate();
}

}  // namespace quorrin
