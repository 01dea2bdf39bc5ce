#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include "platform/queue.h"

namespace quorrin {

/// The monotonic clock, which goes on counting while the machine is suspended.
Instant monotonicNow();

/// Keeps every delayed item, and sleeps until the next is due. It only hands work to its queue, so no
/// work can make a timer late. Its thread is detached: it must never be destroyed.
class TimerThread {
 public:
  TimerThread();

  Timer schedule(Queue& queue, Duration delay, Work work);

 private:
  /// When an item is due, and a number that keeps items of one moment in order.
  using Key = std::pair<Instant, std::uint64_t>;

  struct Item {
    Queue* queue;
    Work work;
  };

  void serve();
  void arm(Instant at);
  Work take(const Key& key);

  const int alarm_;
  std::mutex mutex_;
  bool hasThread_ = false;
  std::uint64_t scheduled_ = 0;
  std::map<Key, Item> waiting_;
  /// Due and posted, but not yet begun: these can still be cancelled.
  std::map<Key, Item> posted_;
};

}  // namespace quorrin
