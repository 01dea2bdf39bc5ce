#include "platform/linux/curl_transport.h"

#include <openssl/crypto.h>

#include <utility>

#include "platform/linux/thread.h"

namespace quorrin {

CurlTransport::CurlTransport(std::string trustedCertificate)
    : trustedCertificate_(std::move(trustedCertificate)) {}

CurlTransport::~CurlTransport() { stop(std::chrono::years(1)); }

void CurlTransport::stop(Duration grace) {
  std::unique_lock lock(mutex_);
  stopped_ = true;
  if (driver_) driver_->wake();
  threadEnded_.wait_for(lock, grace, [this] { return !hasThread_; });
}

void CurlTransport::submit(PendingRequest pending) {
  const std::lock_guard lock(mutex_);
  if (!hasThread_ && !stopped_) hasThread_ = startThread("quorrin-https", [this] { serve(); });
  if (hasThread_) {
    arrivals_.push_back(std::move(pending));
    if (driver_) driver_->wake();
  } else {
    pending.outcome.resolve(TransferFailure());
  }
}

void CurlTransport::wake() {
  const std::lock_guard lock(mutex_);
  if (driver_) driver_->wake();
}

/// Should libcurl itself fail, every request is answered, and the next one starts afresh.
void CurlTransport::serve() {
  runGuarded([this] {
    auto driver = std::make_unique<CurlDriver>(trustedCertificate_);
    {
      const std::lock_guard lock(mutex_);
      driver_ = std::move(driver);
    }
    while (startArrivals()) driver_->takeTurn();
  });

  // Nothing from here on may throw, as memory may have run out: the thread would end with its requests
  // unanswered, and be taken for running.
  const std::lock_guard lock(mutex_);
  driver_.reset();
  for (; !arrivals_.empty(); arrivals_.pop_front()) {
    runGuarded([this] { arrivals_.front().outcome.resolve(TransferFailure()); });
  }
  // OpenSSL would do this as the thread ends, when the process may already be taking it down.
  OPENSSL_thread_stop();
  hasThread_ = false;
  threadEnded_.notify_all();
}

/// False once stopped.
bool CurlTransport::startArrivals() {
  const std::lock_guard lock(mutex_);
  for (; !stopped_ && !arrivals_.empty(); arrivals_.pop_front()) driver_->start(arrivals_.front());
  return !stopped_;
}

}  // namespace quorrin
