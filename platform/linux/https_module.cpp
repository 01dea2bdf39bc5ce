// The HTTPS module's side of the door. It is compiled into the module only, never into a library.

#include "platform/linux/https_module.h"

#include "platform/linux/curl_transport.h"

namespace quorrin {
namespace {

class LinuxHttpsModule final : public HttpsModule {
 public:
  std::unique_ptr<HttpsTransport> makeTransport(std::string trustedCertificate) override {
    return std::make_unique<CurlTransport>(std::move(trustedCertificate));
  }
};

}  // namespace
}  // namespace quorrin

extern "C" [[gnu::visibility("default")]] quorrin::HttpsModule* quorrin_https_module(int revision) {
  if (revision != quorrin::kHttpsModuleRevision) return nullptr;
  static auto& module = *new quorrin::LinuxHttpsModule;
  return &module;
}
