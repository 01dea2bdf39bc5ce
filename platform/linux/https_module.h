#pragma once

#include <memory>
#include <stop_token>
#include <string>
#include <variant>

#include "platform/http.h"
#include "platform/promise.h"
#include "platform/time.h"

// The one door between a library and its HTTPS module: the file beside it that holds libcurl, and with it
// the TLS and the protocols that libcurl brings, which the library loads only when it first sends a
// request. Both sides are built together from this header; neither links the other. The library keeps what
// decides which proxy a request takes; the module only carries requests.

namespace quorrin {

/// The makings of a `TransportError`, as plain data that can pass between threads.
struct TransferFailure {
  TransportError::Code code = TransportError::Code::unknown;
  const char* description = "the request could not be started";
  bool requestSent = false;
};

/// An answer is handed over rather than copied, as a promise would copy it to each waiter: it may be as
/// large as its request allows.
using TransferOutcome = std::variant<TransferFailure, std::shared_ptr<HttpResponse>>;

/// A request, and whoever waits for it.
struct PendingRequest {
  HttpRequest request;
  /// In libcurl's form; empty for none.
  std::string proxy;
  std::stop_token stop;
  Promise<TransferOutcome> outcome;
};

/// Carries requests on a thread of its own, which starts with the first request and sleeps while there is
/// none. Safe to use from any thread.
class HttpsTransport {
 public:
  /// Stops, and waits for the thread to leave libcurl.
  virtual ~HttpsTransport() = default;

  /// Settles `pending.outcome` on any thread: with a failure at once, once stopped.
  virtual void submit(PendingRequest pending) = 0;
  /// Has the thread look again for requests whose stop has been asked for.
  virtual void wake() = 0;
  /// Cancels every request, present and future, and waits up to `grace` for the thread to leave libcurl.
  virtual void stop(Duration grace) = 0;
};

/// Raised whenever either side of the door changes shape, so that a stray module from another build is
/// refused rather than run.
constexpr int kHttpsModuleRevision = 2;

/// What the module does for the library. Any thread.
class HttpsModule {
 public:
  /// `trustedCertificate` is the path of a PEM file to trust beside the system's roots, or empty.
  virtual std::unique_ptr<HttpsTransport> makeTransport(std::string trustedCertificate) = 0;

 protected:
  ~HttpsModule() = default;
};

/// The module's one exported function. Null when `revision` is another than its own.
using HttpsModuleEntry = HttpsModule* (*)(int revision);
constexpr const char* kHttpsModuleEntry = "quorrin_https_module";

}  // namespace quorrin
