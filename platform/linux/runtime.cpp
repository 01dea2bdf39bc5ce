#include "platform/runtime.h"

#include <glib.h>
#include <openssl/crypto.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/linux/thread.h"
#include "platform/linux/thread_pool.h"
#include "platform/linux/timer_thread.h"

namespace quorrin {
namespace {

class TimedQueue : public Queue {
 public:
  explicit TimedQueue(TimerThread& timers) : timers_(timers) {}

  Timer postAfter(Duration delay, Work work) final { return timers_.schedule(*this, delay, std::move(work)); }

 private:
  TimerThread& timers_;
};

class BackgroundQueue final : public TimedQueue {
 public:
  BackgroundQueue(TimerThread& timers, ThreadPool& pool) : TimedQueue(timers), pool_(pool) {}

  void post(Work work) override { pool_.post(std::move(work)); }

 private:
  ThreadPool& pool_;
};

/// Runs one item in each turn that it borrows from somewhere else.
class SerialQueue : public TimedQueue {
 public:
  using TimedQueue::TimedQueue;

  void post(Work work) final {
    const std::lock_guard lock(mutex_);
    pending_.push_back(std::move(work));
    if (std::exchange(active_, true)) return;
    try {
      requestTurn();
    } catch (...) {
      // Nothing else is pending while no turn is.
      pending_.pop_back();
      active_ = false;
      throw;
    }
  }

 protected:
  /// May throw, as where memory runs out.
  virtual void requestTurn() = 0;

  /// Where no other turn can be had, what is pending runs in this one.
  void takeTurn() {
    while (true) {
      runGuarded(takeNext());
      const std::lock_guard lock(mutex_);
      active_ = !pending_.empty();
      if (!active_) return;
      try {
        return requestTurn();
      } catch (...) {
      }
    }
  }

 private:
  Work takeNext() {
    const std::lock_guard lock(mutex_);
    Work work = std::move(pending_.front());
    pending_.pop_front();
    return work;
  }

  std::mutex mutex_;
  std::deque<Work> pending_;
  bool active_ = false;
};

class PooledSerialQueue final : public SerialQueue {
 public:
  PooledSerialQueue(TimerThread& timers, ThreadPool& pool) : SerialQueue(timers), pool_(pool) {}

 private:
  void requestTurn() override {
    pool_.post([this] { takeTurn(); });
  }

  ThreadPool& pool_;
};

/// A source on GLib's default context. One item a turn lets the app's own events in between.
class MainQueue final : public SerialQueue {
 public:
  explicit MainQueue(TimerThread& timers) : SerialQueue(timers) {
    static GSourceFuncs functions{.dispatch = [](GSource* source, GSourceFunc, gpointer queue) -> gboolean {
      g_source_set_ready_time(source, -1);
      static_cast<MainQueue*>(queue)->takeTurn();
      return G_SOURCE_CONTINUE;
    }};
    source_ = g_source_new(&functions, sizeof(GSource));
    g_source_set_name(source_, "quorrin");
    g_source_set_callback(source_, nullptr, this, nullptr);
    g_source_attach(source_, nullptr);
  }

 private:
  void requestTurn() override { g_source_set_ready_time(source_, 0); }

  GSource* source_;
};

class LinuxRuntime final : public Runtime {
 public:
  LinuxRuntime() {
    // Exit handlers run last to first: ours must come after OpenSSL's, where the app already has one.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    std::atexit([] { static_cast<LinuxRuntime&>(systemRuntime()).stop(); });
  }

  Queue& main() override { return main_; }
  Queue& background() override { return background_; }

  Queue& serialQueue(std::string_view name) override {
    const std::lock_guard lock(mutex_);
    return serialQueues_.try_emplace(std::string(name), timers_, pool_).first->second;
  }

  bool isMainThread() const override { return gettid() == getpid(); }
  Instant now() const override { return monotonicNow(); }
  WallTime wallTime() const override { return std::chrono::system_clock::now(); }

 private:
  void stop() {
    // A forked child has none of the threads, and perhaps a lock that one of them held.
    if (getpid() == process_) pool_.stop(kExitGrace);
  }

  const pid_t process_ = getpid();
  TimerThread timers_;
  ThreadPool pool_;
  MainQueue main_{timers_};
  BackgroundQueue background_{timers_, pool_};
  std::mutex mutex_;
  std::map<std::string, PooledSerialQueue> serialQueues_;
};

}  // namespace

Runtime& systemRuntime() {
  static auto& runtime = *new LinuxRuntime;
  return runtime;
}

}  // namespace quorrin
