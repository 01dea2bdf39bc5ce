#include "sdk/client/ordered_calls.h"

#include <exception>
#include <utility>

namespace quorrin {

void OrderedCalls::run(Work call) {
  const bool isMainThread = runtime_.isMainThread();
  bool mustPostTurn = false;
  {
    const std::lock_guard lock(mutex_);
    pending_.push_back(std::move(call));
    mustPostTurn = !isMainThread && !std::exchange(isTurnPosted_, true);
  }
  if (isMainThread) {
    runPending();
  } else if (mustPostTurn) {
    try {
      runtime_.main().post([this] {
        {
          const std::lock_guard lock(mutex_);
          isTurnPosted_ = false;
        }
        runPending();
      });
    } catch (...) {
      // The call runs in the next turn that can be had.
      const std::lock_guard lock(mutex_);
      isTurnPosted_ = false;
      throw;
    }
  }
}

/// A call that throws, as where memory runs out, keeps none of those after it from running: the first
/// exception is thrown again after the last.
void OrderedCalls::runPending() {
  std::exception_ptr failure;
  while (const Work next = takeNext()) {
    try {
      next();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

Work OrderedCalls::takeNext() {
  const std::lock_guard lock(mutex_);
  if (pending_.empty()) return nullptr;
  Work next = std::move(pending_.front());
  pending_.pop_front();
  return next;
}

}  // namespace quorrin
