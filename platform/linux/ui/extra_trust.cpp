#include "platform/linux/ui/extra_trust.h"

#include "platform/runtime.h"

namespace quorrin {
namespace {

constexpr const char* kServiceUrls[] = {QUORRIN_SERVICE_URLS};
constexpr guint16 kHttpsPort = 443;
/// How long a host that does not answer may hold up the first page, and how long it is waited for at all.
constexpr auto kPatience = 3s;
constexpr auto kVisitTimeout = 30s;

OwnedObject<GSocketConnectable> hostOf(const char* url) {
  return OwnedObject<GSocketConnectable>(g_network_address_parse_uri(url, kHttpsPort, nullptr));
}

gboolean admitShown(GTlsClientConnection* connection, GTlsCertificate* shown, int, ExtraTrust* trust) {
  return trust->admit(shown, g_tls_client_connection_get_server_identity(connection));
}

void watchHandshake(GSocketClient*, GSocketClientEvent event, GSocketConnectable*, GIOStream* connection,
                    ExtraTrust* trust) {
  if (event != G_SOCKET_CLIENT_TLS_HANDSHAKING) return;
  g_signal_connect(connection, "accept-certificate", G_CALLBACK(admitShown), trust);
}

}  // namespace

ExtraTrust::ExtraTrust(WebKitWebContext* context, const std::string& path, const std::string& proxyUrl)
    : context_(context) {
  if (const OwnedObject<GTlsCertificate> extra(g_tls_certificate_new_from_file(path.c_str(), nullptr));
      extra) {
    roots_.reset(g_tls_file_database_new(path.c_str(), nullptr));
    const auto visitor = makeVisitor(proxyUrl);
    for (const char* url : kServiceUrls) {
      if (!admit(extra.get(), url)) visit(visitor.get(), hostOf(url).get());
    }
  }
  if (visits_ == 0) {
    ready_.resolve();
  } else {
    systemRuntime().main().postAfter(kPatience, [this] { ready_.resolve(); });
  }
}

bool ExtraTrust::admit(GTlsCertificate* certificate, GSocketConnectable* host) {
  if (!roots_ || !G_IS_NETWORK_ADDRESS(host)) return false;
  const auto faults =
      g_tls_database_verify_chain(roots_.get(), certificate, G_TLS_DATABASE_PURPOSE_AUTHENTICATE_SERVER, host,
                                  nullptr, G_TLS_DATABASE_VERIFY_NONE, nullptr, nullptr);
  if (faults != 0) return false;
  webkit_web_context_allow_tls_certificate_for_host(context_, certificate,
                                                    g_network_address_get_hostname(G_NETWORK_ADDRESS(host)));
  return true;
}

bool ExtraTrust::admit(GTlsCertificate* certificate, const char* url) {
  return admit(certificate, hostOf(url).get());
}

OwnedObject<GSocketClient> ExtraTrust::makeVisitor(const std::string& proxyUrl) {
  OwnedObject<GSocketClient> visitor(g_socket_client_new());
  g_socket_client_set_tls(visitor.get(), TRUE);
  g_socket_client_set_timeout(visitor.get(), kVisitTimeout / 1s);
  if (!proxyUrl.empty()) {
    const OwnedObject<GProxyResolver> proxy(g_simple_proxy_resolver_new(proxyUrl.c_str(), nullptr));
    g_socket_client_set_proxy_resolver(visitor.get(), proxy.get());
  }
  g_signal_connect(visitor.get(), "event", G_CALLBACK(watchHandshake), this);
  return visitor;
}

/// Shakes hands with `host` only to see its certificate.
void ExtraTrust::visit(GSocketClient* visitor, GSocketConnectable* host) {
  const auto onEnd = [](GObject* client, GAsyncResult* result, gpointer data) {
    const OwnedObject<GSocketConnection> closed(
        g_socket_client_connect_finish(G_SOCKET_CLIENT(client), result, nullptr));
    auto& self = *static_cast<ExtraTrust*>(data);
    if (--self.visits_ == 0) self.ready_.resolve();
  };
  ++visits_;
  g_socket_client_connect_async(visitor, host, nullptr, onEnd, this);
}

}  // namespace quorrin
