#include "platform/linux/linux_http.h"

#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "platform/linux/options.h"
#include "platform/linux/thread.h"
#include "platform/runtime.h"

namespace quorrin {

using Code = TransportError::Code;

LinuxHttp::LinuxHttp(std::string proxy, std::string trustedCertificate, const ProxyLookup& systemProxy,
                     ModuleLoader loadModule)
    : hostProxy_(std::move(proxy)),
      curlProxy_(curlProxyFromHost(hostProxy_)),
      trustedCertificate_(std::move(trustedCertificate)),
      systemProxy_(systemProxy),
      loadModule_(loadModule) {}

LinuxHttp::~LinuxHttp() { stop(std::chrono::years(1)); }

Task<HttpResponse> LinuxHttp::send(HttpRequest request) {
  const TaskContext task = co_await currentTask();
  if (request.timeout <= 0s) throw TransportError(Code::timedOut, "timed out", false);
  // The module loads while the proxy is looked up.
  const Promise<Arrival> arrived = transport();
  std::string proxy;
  if (hostProxy_.empty()) {
    proxy = co_await proxyFor(request, task.stop);
  } else if (curlProxy_) {
    proxy = *curlProxy_;
  } else {
    throw TransportError(Code::badUrl, "the host's proxy cannot be used", false);
  }

  const Arrival arrival = co_await arrived;
  if (!arrival.transport)
    throw TransportError(Code::notConnectedToInternet, "No HTTPS: " + arrival.failure, false);

  const Promise<TransferOutcome> ended;
  arrival.transport->submit({std::move(request), std::move(proxy), task.stop, ended});
  const std::stop_callback onCancel(task.stop, [transport = arrival.transport] { transport->wake(); });

  const TransferOutcome outcome = co_await ended;
  if (const auto* failure = std::get_if<TransferFailure>(&outcome)) {
    throw TransportError(failure->code, failure->description, failure->requestSent);
  }
  co_return std::move(*std::get<std::shared_ptr<HttpResponse>>(outcome));
}

/// The first call asks for the module, and later ones share what it brings. Where it brings no transport,
/// or asking throws, the arrival is a failure and is forgotten: the next call asks again.
Promise<LinuxHttp::Arrival> LinuxHttp::transport() {
  Promise<Arrival> arrival;
  {
    const std::lock_guard lock(shared_->mutex);
    if (shared_->arrival) return *shared_->arrival;
    shared_->arrival = arrival;
  }
  try {
    // Outside the lock: a module that has arrived already calls back at once.
    loadModule_().then(
        [shared = shared_, arrival, certificate = trustedCertificate_](const HttpsModuleLoad& load) {
          Arrival arrived;
          try {
            arrived.failure = load.failure;
            const std::lock_guard lock(shared->mutex);
            if (shared->stopped) {
              arrived.failure = "stopped";
            } else if (load.module) {
              shared->transport = load.module->makeTransport(certificate);
            }
            arrived.transport = shared->transport.get();
          } catch (...) {
            arrived.failure = "out of memory";  // short enough to need no memory of its own
          }
          arrive(*shared, arrival, std::move(arrived));
        });
  } catch (...) {
    arrive(*shared_, arrival, {.failure = "out of memory"});
  }
  return arrival;
}

void LinuxHttp::arrive(Shared& shared, const Promise<Arrival>& arrival, Arrival arrived) {
  {
    // A transport, once made, serves every later request.
    const std::lock_guard lock(shared.mutex);
    if (!shared.transport) shared.arrival.reset();
  }
  arrival.resolve(std::move(arrived));
}

/// Takes the time spent from the request's limits, and gives up as the transfer would when they run out.
Task<std::string> LinuxHttp::proxyFor(HttpRequest& request, std::stop_token stop) {
  const Instant asked = systemRuntime().now();
  const Promise<std::optional<ProxyRoute>> route;
  systemProxy_.proxyFor(request.url, request.connectTimeout.value_or(request.timeout))
      .then([route](const ProxyRoute& found) { route.resolve(found); });
  const std::stop_callback onCancel(stop, [route] { route.resolve(std::nullopt); });

  std::optional<ProxyRoute> chosen = co_await route;
  if (!chosen) throw TransportError(Code::cancelled, "cancelled", false);

  const Duration spent = systemRuntime().now() - asked;
  request.timeout -= spent;
  if (request.connectTimeout) *request.connectTimeout -= spent;
  if (request.connectTimeout && *request.connectTimeout <= 0s) {
    throw TransportError(Code::timedOut, "connect timed out", false);
  }
  if (request.timeout <= 0s) throw TransportError(Code::timedOut, "timed out", false);
  if (const auto* failure = std::get_if<TransportError>(&*chosen)) throw *failure;
  co_return std::get<std::string>(std::move(*chosen));
}

void LinuxHttp::stop(Duration grace) {
  std::unique_lock lock(shared_->mutex);
  shared_->stopped = true;
  HttpsTransport* const transport = shared_->transport.get();
  lock.unlock();
  if (transport) transport->stop(grace);
}

Http& systemHttp() {
  static const pid_t process = getpid();
  static LinuxHttp& http = *[] {
    // Exit handlers run last to first, and the runtime has seen to it that OpenSSL's comes after ours.
    systemRuntime();
    std::atexit([] {
      // A forked child does not have the module's thread.
      if (getpid() == process) static_cast<LinuxHttp&>(systemHttp()).stop(kExitGrace);
    });
    return new LinuxHttp(hostOptions().proxy, hostOptions().trustedCertificate);
  }();
  return http;
}

}  // namespace quorrin
