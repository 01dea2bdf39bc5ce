#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "platform/http.h"
#include "platform/linux/https_module_loader.h"
#include "platform/linux/system_proxy.h"

namespace quorrin {

/// HTTPS through an HTTPS module, which is asked for on the first request: until then no libcurl is mapped.
/// Where no module can be loaded, every request fails as where the network cannot be reached. It must
/// outlive the tasks that it has given out.
class LinuxHttp final : public Http {
 public:
  using ModuleLoader = Promise<HttpsModuleLoad> (*)();

  /// A `proxy` URL, as the host names it, serves every request; one that cannot be used fails them all.
  /// Empty, each request asks `systemProxy` which way its URL takes: the time that this takes counts
  /// against the request's limits. `trustedCertificate` is the path of a PEM file to trust beside the
  /// system's roots, or empty.
  LinuxHttp(std::string proxy, std::string trustedCertificate,
            const ProxyLookup& systemProxy = systemProxyLookup(),
            ModuleLoader loadModule = libraryHttpsModule);
  ~LinuxHttp() override;

  Task<HttpResponse> send(HttpRequest request) override;

  /// Cancels every request, present and future, and waits up to `grace` for the module's thread to leave
  /// libcurl.
  void stop(Duration grace);

 private:
  /// The module's transport, or why there is none.
  struct Arrival {
    HttpsTransport* transport = nullptr;
    std::string failure;
  };

  /// What the module's arrival, which may come after this has gone, still reaches.
  struct Shared {
    std::mutex mutex;
    bool stopped = false;
    std::unique_ptr<HttpsTransport> transport;
    std::optional<Promise<Arrival>> arrival;
  };

  Promise<Arrival> transport();
  static void arrive(Shared& shared, const Promise<Arrival>& arrival, Arrival arrived);
  Task<std::string> proxyFor(HttpRequest& request, std::stop_token stop);

  /// As the host named it, and in libcurl's form when libcurl can use it.
  const std::string hostProxy_;
  const std::optional<std::string> curlProxy_;
  const std::string trustedCertificate_;
  const ProxyLookup& systemProxy_;
  const ModuleLoader loadModule_;
  const std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace quorrin
