#pragma once

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <thread>

// What the benchmarks' apps measure of their main loop. Main thread only.

namespace quorrin {

using Milliseconds = std::chrono::duration<double, std::milli>;

Milliseconds timeOf(const auto& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::steady_clock::now() - start;
}

/// Plays the main loop, as an app with nothing else to do would, until `done` holds, and gives its longest
/// turn.
Milliseconds longestTurnUntil(const auto& done) {
  using namespace std::chrono_literals;
  Milliseconds longest{};
  while (!done()) {
    longest = std::max(longest, timeOf([] { g_main_context_iteration(nullptr, /*may_block=*/FALSE); }));
    if (!g_main_context_pending(nullptr)) std::this_thread::sleep_for(1ms);
  }
  return longest;
}

inline Milliseconds longestTurnFor(std::chrono::steady_clock::duration time) {
  const auto end = std::chrono::steady_clock::now() + time;
  return longestTurnUntil([end] { return std::chrono::steady_clock::now() >= end; });
}

}  // namespace quorrin
