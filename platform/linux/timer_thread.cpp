#include "platform/linux/timer_thread.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/linux/thread.h"

namespace quorrin {

Instant monotonicNow() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return Instant(std::chrono::seconds(now.tv_sec) + Duration(now.tv_nsec));
}

TimerThread::TimerThread() : alarm_(timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC)) {
  if (alarm_ < 0) throw std::system_error(errno, std::generic_category(), "no timer");
  if (!startThread("quorrin-timer", [this] { serve(); })) {
    close(alarm_);
    throw std::system_error(EAGAIN, std::generic_category(), "no timer thread");
  }
}

Timer TimerThread::schedule(Queue& queue, Duration delay, Work work) {
  const std::lock_guard lock(mutex_);
  const Key key(monotonicNow() + std::max(delay, 0ns), ++scheduled_);
  const auto item = waiting_.emplace(key, Item{&queue, std::move(work)}).first;
  if (item == waiting_.begin()) arm();
  return Timer([this, key] { take(key); });
}

void TimerThread::serve() {
  std::uint64_t expirations = 0;
  while (read(alarm_, &expirations, sizeof expirations) > 0 || errno == EINTR) {
    const std::lock_guard lock(mutex_);
    while (!waiting_.empty() && waiting_.begin()->first.first <= monotonicNow()) {
      const auto due = posted_.insert(waiting_.extract(waiting_.begin())).position;
      due->second.queue->post([this, key = due->first] {
        if (const Work work = take(key)) work();
      });
    }
    if (!waiting_.empty()) arm();
  }
}

void TimerThread::arm() {
  const Duration due = waiting_.begin()->first.first.time_since_epoch();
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
