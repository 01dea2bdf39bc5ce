#include "platform/linux/thread_pool.h"

#include <utility>

#include "platform/linux/thread.h"

namespace quorrin {
namespace {

constexpr auto kIdleLifetime = 10s;

}  // namespace

void ThreadPool::post(Work work) {
  const std::lock_guard lock(mutex_);
  pending_.push_back(std::move(work));
  if (stopped_) return;

  try {
    if (pending_.size() > threads_ - busy_ && startThread("quorrin-work", [this] { serve(); })) ++threads_;
  } catch (...) {
    // Out of memory: a thread that runs takes the work later, and where none does, the caller hears it.
    if (threads_ == 0) {
      pending_.pop_back();
      throw;
    }
  }
  workArrived_.notify_one();
}

void ThreadPool::stop(Duration grace) {
  std::unique_lock lock(mutex_);
  stopped_ = true;
  workEnded_.wait_for(lock, grace, [this] { return busy_ == 0; });
}

void ThreadPool::serve() {
  std::unique_lock lock(mutex_);
  while (workArrived_.wait_for(lock, kIdleLifetime, [this] { return !stopped_ && !pending_.empty(); })) {
    Work work = std::move(pending_.front());
    pending_.pop_front();
    ++busy_;

    lock.unlock();
    runGuarded(work);
    work = nullptr;  // what it captured may post as it goes
    lock.lock();

    --busy_;
    workEnded_.notify_all();
  }
  // A thread that ends calls into OpenSSL, which an exiting process may be taking down: it stays instead.
  workArrived_.wait(lock, [this] { return !stopped_; });
  --threads_;
}

}  // namespace quorrin
