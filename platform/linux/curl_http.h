#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "platform/http.h"
#include "platform/linux/curl_driver.h"
#include "platform/linux/system_proxy.h"

namespace quorrin {

/// HTTPS through libcurl, on one thread of its own that starts with the first request and sleeps while
/// there is none. It must outlive the tasks that it has given out.
class CurlHttp final : public Http {
 public:
  /// A `proxy` URL serves every request. Empty, each request asks `systemProxy` which one its URL takes:
  /// the time that this takes counts against the request's limits. `trustedCertificate` is the path of a
  /// PEM file to trust beside the system's roots, or empty.
  CurlHttp(std::string proxy, std::string trustedCertificate,
           const ProxyLookup& systemProxy = systemProxyLookup());
  ~CurlHttp() override;

  Task<HttpResponse> send(HttpRequest request) override;

  /// Cancels every request, present and future, and waits up to `grace` for the thread to leave libcurl.
  void stop(Duration grace);

 private:
  Task<std::string> proxyFor(HttpRequest& request, std::stop_token stop);
  void submit(PendingRequest pending);
  void wake();

  // On the thread.
  void serve();
  bool startArrivals();

  const std::string proxy_;
  const std::string trustedCertificate_;
  const ProxyLookup& systemProxy_;

  std::mutex mutex_;
  std::condition_variable threadEnded_;
  bool hasThread_ = false;
  bool stopped_ = false;
  std::deque<PendingRequest> arrivals_;
  /// Set and cleared by the thread. Others may only wake it.
  std::unique_ptr<CurlDriver> driver_;
};

}  // namespace quorrin
