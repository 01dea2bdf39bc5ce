#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace quorrin {

using namespace std::chrono_literals;

using Duration = std::chrono::nanoseconds;

/// A moment on the clock that never jumps and keeps counting while the machine sleeps: deadlines.
using Instant = std::chrono::time_point<struct MonotonicClock, Duration>;

/// A moment on the user's clock, which may jump: timestamps and stored dates.
using WallTime = std::chrono::system_clock::time_point;

/// Milliseconds that come from outside, cut to a century so that no arithmetic on them overflows.
constexpr Duration boundedMillis(std::int64_t count) {
  constexpr std::int64_t kLimit = std::chrono::milliseconds(std::chrono::years(100)).count();
  return std::chrono::milliseconds(std::clamp(count, -kLimit, kLimit));
}

/// Whole seconds since 1970.
constexpr std::int64_t epochSeconds(WallTime time) {
  return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

/// Whole milliseconds since 1970.
constexpr std::int64_t epochMillis(WallTime time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

/// Seconds since 1970 with their fraction, the form in which dates are stored.
constexpr double storedSeconds(WallTime time) {
  return std::chrono::duration<double>(time.time_since_epoch()).count();
}

}  // namespace quorrin
