/*
 * Measures elapsed time on a steady clock and summarises samples.
 */
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace quorrin {

/// Runs from when it is made.
class Stopwatch {
 public:
  double milliseconds() const {
    return std::chrono::duration<double, std::milli>(Clock::now() - start_).count();
  }

 private:
  using Clock = std::chrono::steady_clock;

  Clock::time_point start_ = Clock::now();
};

// Sorts its own copy. Four samples give index 2, the upper middle; none makes `at` throw.
inline double median(std::vector<double> samples) {
  std::ranges::sort(samples);
  return samples.at(samples.size() / 2);
}

}  // namespace quorrin
