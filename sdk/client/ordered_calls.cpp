#include "sdk/client/ordered_calls.h"

#include <utility>

namespace quorrin {

void OrderedCalls::run(Work call) {
  {
    const std::lock_guard lock(mutex_);
    pending_.push_back(std::move(call));
  }
  runtime_.runOnMainThread([this] {
    while (const Work next = takeNext()) next();
  });
}

Work OrderedCalls::takeNext() {
  const std::lock_guard lock(mutex_);
  if (pending_.empty()) return nullptr;
  Work next = std::move(pending_.front());
  pending_.pop_front();
  return next;
}

}  // namespace quorrin
