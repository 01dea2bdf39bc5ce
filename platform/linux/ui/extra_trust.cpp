#include "platform/linux/ui/extra_trust.h"

namespace quorrin {
namespace {

constexpr const char* kServiceUrls[] = {QUORRIN_SERVICE_URLS};
constexpr guint16 kHttpsPort = 443;

}  // namespace

ExtraTrust::ExtraTrust(WebKitWebContext* context, const std::string& path) : context_(context) {
  if (path.empty()) return;
  const OwnedObject<GTlsCertificate> extra(g_tls_certificate_new_from_file(path.c_str(), nullptr));
  if (!extra) return;
  roots_.reset(g_tls_file_database_new(path.c_str(), nullptr));
  for (const char* url : kServiceUrls) admit(extra.get(), url);
}

bool ExtraTrust::admit(GTlsCertificate* certificate, const char* url) {
  if (!roots_) return false;
  const OwnedObject<GSocketConnectable> host(g_network_address_parse_uri(url, kHttpsPort, nullptr));
  if (!host) return false;
  const auto faults =
      g_tls_database_verify_chain(roots_.get(), certificate, G_TLS_DATABASE_PURPOSE_AUTHENTICATE_SERVER,
                                  host.get(), nullptr, G_TLS_DATABASE_VERIFY_NONE, nullptr, nullptr);
  if (faults != 0) return false;
  webkit_web_context_allow_tls_certificate_for_host(
      context_, certificate, g_network_address_get_hostname(G_NETWORK_ADDRESS(host.get())));
  return true;
}

}  // namespace quorrin
