#include "platform/linux/timer_thread.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/linux/thread.h"

namespace quorrin {
namespace {

constexpr auto kRetryAfterRefusal = 10ms;

}  // namespace

Instant monotonicNow() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return Instant(std::chrono::seconds(now.tv_sec) + Duration(now.tv_nsec));
}

TimerThread::TimerThread() : alarm_(timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC)) {
  if (alarm_ < 0) throw std::system_error(errno, std::generic_category(), "no timer");
}

/// The thread starts with the first timer, not with this: what holds this may yet fail to be made, and
/// take it back.
Timer TimerThread::schedule(Queue& queue, Duration delay, Work work) {
  const std::lock_guard lock(mutex_);
  if (!hasThread_) {
    hasThread_ = startThread("quorrin-timer", [this] { serve(); });
    if (!hasThread_) throw std::system_error(EAGAIN, std::generic_category(), "no timer thread");
  }
  const Key key(monotonicNow() + std::max(delay, 0ns), ++scheduled_);
  const auto item = waiting_.emplace(key, Item{&queue, std::move(work)}).first;
  if (item == waiting_.begin()) arm(key.first);
  return Timer([this, key] { take(key); });
}

/// Work that its queue cannot take, for want of memory, stays due and is offered again a moment later.
void TimerThread::serve() {
  std::uint64_t expirations = 0;
  while (read(alarm_, &expirations, sizeof expirations) > 0 || errno == EINTR) {
    const std::lock_guard lock(mutex_);
    Instant next = monotonicNow();
    while (!waiting_.empty() && waiting_.begin()->first.first <= next) {
      const auto due = posted_.insert(waiting_.extract(waiting_.begin())).position;
      try {
        due->second.queue->post([this, key = due->first] {
          if (const Work work = take(key)) work();
        });
      } catch (...) {
        waiting_.insert(posted_.extract(due));
        next += kRetryAfterRefusal;
        break;
      }
    }
    if (!waiting_.empty()) arm(std::max(next, waiting_.begin()->first.first));
  }
}

void TimerThread::arm(Instant at) {
  const Duration due = at.time_since_epoch();
  const itimerspec alarm{.it_value = {.tv_sec = due / 1s, .tv_nsec = (due % 1s).count()}};
  timerfd_settime(alarm_, TFD_TIMER_ABSTIME, &alarm, nullptr);
}

Work TimerThread::take(const Key& key) {
  const std::lock_guard lock(mutex_);
  auto item = waiting_.extract(key);
  if (!item) item = posted_.extract(key);
  return item ? std::move(item.mapped().work) : nullptr;
}

}  // namespace quorrin
