#pragma once

#include <cstddef>
#include <limits>
#include <string_view>

namespace quorrin::refusals {

/// Which allocations fail. They are counted from 1, from the call of `refuse` on, over every thread of
/// that name together.
struct Refusal {
  /// The name of the threads as the system knows it (at most 15 bytes), or "main" for the process's first.
  std::string_view thread;
  std::size_t first = 1;
  std::size_t count = 1;
  /// When not 0, only allocations of exactly this many bytes are counted.
  std::size_t size = 0;
  /// Raises SIGTRAP at each refusal, for a debugger to show where it was.
  bool trap = false;
};

constexpr auto kEvery = std::numeric_limits<std::size_t>::max();

/// A program that links this library has `malloc`, `calloc`, `realloc` and `new` fail as in a process
/// that has run out of memory: they return null, and `new` throws `std::bad_alloc`. Under a sanitizer,
/// which brings its own `malloc`, only `new` fails. What the dynamic loader allocates is never refused;
/// the aligned allocations are left alone. Not to be called while a refusal is under way.
void refuse(Refusal refusal);
/// Refuses nothing more. Safe from any thread, even inside an allocation.
void stop() noexcept;

/// Since the last `refuse`: how many allocations were counted, and how many of them were refused.
std::size_t counted() noexcept;
std::size_t refused() noexcept;

}  // namespace quorrin::refusals
