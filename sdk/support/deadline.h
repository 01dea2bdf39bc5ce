#pragma once

#include "platform/promise.h"
#include "platform/runtime.h"

namespace quorrin {

/// Races `work` against a time limit that starts now: gives the work's result, or an empty `T` once the
/// limit has passed. The work is never cancelled; it runs to its end, and a late result is dropped.
template <class T>
Promise<T> withDeadline(Runtime& runtime, Duration limit, const Promise<T>& work) {
  Promise<T> first;
  const Timer timer = runtime.background().postAfter(limit, [first] { first.resolve(); });
  work.then([first, timer](const T& result) {
    // Copied first: where memory runs out for the copy, the limit still ends the race.
    first.resolve(result);
    timer.cancel();
  });
  return first;
}

}  // namespace quorrin
