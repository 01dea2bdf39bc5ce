#include "platform/linux/curl_http.h"

#include <openssl/crypto.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <utility>

#include "platform/linux/options.h"
#include "platform/linux/thread.h"
#include "platform/runtime.h"

namespace quorrin {

CurlHttp::CurlHttp(std::string proxy, std::string trustedCertificate, const ProxyLookup& systemProxy)
    : proxy_(std::move(proxy)),
      trustedCertificate_(std::move(trustedCertificate)),
      systemProxy_(systemProxy) {}

CurlHttp::~CurlHttp() { stop(std::chrono::years(1)); }

Task<HttpResponse> CurlHttp::send(HttpRequest request) {
  const TaskContext task = co_await currentTask();
  if (request.timeout <= 0s) throw TransportError(TransportError::Code::timedOut, "timed out", false);
  std::string proxy = proxy_;
  if (proxy.empty()) proxy = co_await proxyFor(request, task.stop);

  const Promise<TransferOutcome> ended;
  submit({std::move(request), std::move(proxy), task.stop, ended});
  const std::stop_callback onCancel(task.stop, [this] { wake(); });

  TransferOutcome outcome = co_await ended;
  if (const auto* failure = std::get_if<TransferFailure>(&outcome)) {
    throw TransportError(failure->code, failure->description, failure->requestSent);
  }
  co_return std::get<HttpResponse>(std::move(outcome));
}

/// Takes the time spent from the request's limits, and gives up as the transfer would when they run out.
Task<std::string> CurlHttp::proxyFor(HttpRequest& request, std::stop_token stop) {
  using Code = TransportError::Code;
  const Instant asked = systemRuntime().now();
  const Promise<std::optional<std::string>> proxy;
  systemProxy_.proxyFor(request.url, request.connectTimeout.value_or(request.timeout))
      .then([proxy](const std::string& url) { proxy.resolve(url); });
  const std::stop_callback onCancel(stop, [proxy] { proxy.resolve(std::nullopt); });

  std::optional<std::string> chosen = co_await proxy;
  if (!chosen) throw TransportError(Code::cancelled, "cancelled", false);

  const Duration spent = systemRuntime().now() - asked;
  request.timeout -= spent;
  if (request.connectTimeout) *request.connectTimeout -= spent;
  if (request.connectTimeout && *request.connectTimeout <= 0s) {
    throw TransportError(Code::timedOut, "connect timed out", false);
  }
  if (request.timeout <= 0s) throw TransportError(Code::timedOut, "timed out", false);
  co_return std::move(*chosen);
}

void CurlHttp::stop(Duration grace) {
  std::unique_lock lock(mutex_);
  stopped_ = true;
  if (driver_) driver_->wake();
  threadEnded_.wait_for(lock, grace, [this] { return !hasThread_; });
}

void CurlHttp::submit(PendingRequest pending) {
  const std::lock_guard lock(mutex_);
  if (!hasThread_ && !stopped_) hasThread_ = startThread("quorrin-https", [this] { serve(); });
  if (hasThread_) {
    arrivals_.push_back(std::move(pending));
    if (driver_) driver_->wake();
  } else {
    pending.outcome.resolve(TransferFailure());
  }
}

void CurlHttp::wake() {
  const std::lock_guard lock(mutex_);
  if (driver_) driver_->wake();
}

/// Should libcurl itself fail, every request is answered, and the next one starts afresh.
void CurlHttp::serve() {
  runGuarded([this] {
    auto driver = std::make_unique<CurlDriver>(trustedCertificate_);
    {
      const std::lock_guard lock(mutex_);
      driver_ = std::move(driver);
    }
    while (startArrivals()) driver_->takeTurn();
  });

  const std::lock_guard lock(mutex_);
  driver_.reset();
  for (const auto& pending : std::exchange(arrivals_, {})) pending.outcome.resolve(TransferFailure());
  // OpenSSL would do this as the thread ends, when the process may already be taking it down.
  OPENSSL_thread_stop();
  hasThread_ = false;
  threadEnded_.notify_all();
}

/// False once stopped.
bool CurlHttp::startArrivals() {
  const std::lock_guard lock(mutex_);
  for (; !stopped_ && !arrivals_.empty(); arrivals_.pop_front()) driver_->start(arrivals_.front());
  return !stopped_;
}

Http& systemHttp() {
  static const pid_t process = getpid();
  static CurlHttp& http = *[] {
    // Exit handlers run last to first, and the runtime has seen to it that OpenSSL's comes after ours.
    systemRuntime();
    std::atexit([] {
      // A forked child does not have the thread.
      if (getpid() == process) static_cast<CurlHttp&>(systemHttp()).stop(kExitGrace);
    });
    return new CurlHttp(hostOptions().proxy, hostOptions().trustedCertificate);
  }();
  return http;
}

}  // namespace quorrin
