#include "sdk/client/ordered_calls.h"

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
    runtime_.main().post([this] {
      {
        const std::lock_guard lock(mutex_);
        isTurnPosted_ = false;
      }
      runPending();
    });
  }
}

void OrderedCalls::runPending() {
  while (const Work next = takeNext()) next();
}

Work OrderedCalls::takeNext() {
  const std::lock_guard lock(mutex_);
  if (pending_.empty()) return nullptr;
  Work next = std::move(pending_.front());
  pending_.pop_front();
  return next;
}

}  // namespace quorrin
