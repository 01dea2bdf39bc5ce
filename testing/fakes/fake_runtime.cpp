/*
 * Runs posted work on the caller's thread, one item at a time, from a map sorted by due time and
 * then by posting number. `advance` and `stepOrThrow` both rely on `step`, and work may call them
 * in turn, so steps can nest.
 */
#include "testing/fakes/fake_runtime.h"

#include <algorithm>
#include <stdexcept>

namespace quorrin {

FakeRuntime::~FakeRuntime() {
  // Whatever goes may cancel a timer or post more as it does.
  while (!items_.empty() || !tasks_.empty()) {
    if (!items_.empty()) {
      const auto dropped = items_.extract(items_.begin());
    } else {
      // The loop goes on only because the destroyed task leaves `tasks_` through `taskEnded`.
      const auto task = *tasks_.begin();
      task.destroy();
    }
  }
}

Queue& FakeRuntime::serialQueue(std::string_view name) {
  // Map nodes do not move, so the reference stays valid as more queues are added.
  return serialQueues_.try_emplace(std::string(name), *this, true).first->second;
}

bool FakeRuntime::step(Duration limit) {
  const auto next =
      std::ranges::find_if(items_, [](const auto& item) { return !item.second.queue->isBlocked(); });
  if (next == items_.end() || next->first.first > now_ + limit) return false;

  // Taken out before it runs, so that nested steps cannot run it again.
  const auto item = items_.extract(next);
  // An item held back by a busy queue can be overdue: due at 2 s but run at 5 s, it leaves the
  // clock at 5 s.
  now_ = std::max(now_, item.key().first);
  item.mapped().queue->run(item.mapped().work);
  return true;
}

void FakeRuntime::advance(Duration duration) {
  const Instant end = now_ + duration;
  while (step(std::max(end - now_, 0ns))) continue;
  now_ = std::max(now_, end);
}

void FakeRuntime::stepOrThrow() {
  if (!step(std::chrono::years(1))) throw std::logic_error("waiting for something that nothing will bring");
}

Timer FakeRuntime::FakeQueue::postAfter(Duration delay, Work work) {
  const std::pair key(runtime_.now_ + std::max(delay, 0ns), ++runtime_.posted_);
  runtime_.items_.emplace(key, Item{this, std::move(work)});
  // Once the item has been taken out to run, the key finds nothing and this has no effect.
  return Timer([&runtime = runtime_, key] { const auto dropped = runtime.items_.extract(key); });
}

// Unlike a real queue this lets an exception through, to fail the test.
void FakeRuntime::FakeQueue::run(const Work& work) {
  const FakeQueue* const outer = std::exchange(runtime_.running_, this);
  isBusy_ = true;
  work();
  isBusy_ = false;
  runtime_.running_ = outer;
}

}  // namespace quorrin
