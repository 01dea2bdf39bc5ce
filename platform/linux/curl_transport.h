#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "platform/linux/curl_driver.h"
#include "platform/linux/https_module.h"

namespace quorrin {

/// Requests through libcurl, on one thread of its own that starts with the first request and sleeps while
/// there is none.
class CurlTransport final : public HttpsTransport {
 public:
  /// `trustedCertificate` is the path of a PEM file to trust beside the system's roots, or empty.
  explicit CurlTransport(std::string trustedCertificate);
  ~CurlTransport() override;

  void submit(PendingRequest pending) override;
  void wake() override;
  void stop(Duration grace) override;

 private:
  // On the thread.
  void serve();
  bool startArrivals();

  const std::string trustedCertificate_;

  std::mutex mutex_;
  std::condition_variable threadEnded_;
  bool hasThread_ = false;
  bool stopped_ = false;
  std::deque<PendingRequest> arrivals_;
  /// Set and cleared by the thread. Others may only wake it.
  std::unique_ptr<CurlDriver> driver_;
};

}  // namespace quorrin
