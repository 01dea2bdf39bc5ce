#include "platform/linux/ui/extra_trust.h"

#include <memory>
#include <utility>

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

/// Connects through the host's proxy, or the system's, and leaves TLS to the caller.
OwnedObject<GSocketClient> makeVisitor(const std::string& proxyUrl) {
  OwnedObject<GSocketClient> visitor(g_socket_client_new());
  g_socket_client_set_timeout(visitor.get(), kVisitTimeout / 1s);
  if (!proxyUrl.empty()) {
    const OwnedObject<GProxyResolver> proxy(g_simple_proxy_resolver_new(proxyUrl.c_str(), nullptr));
    g_socket_client_set_proxy_resolver(visitor.get(), proxy.get());
  }
  return visitor;
}

/// A TLS client over `base` that trusts `roots` alone. GIO's own clients trust the system's roots, and each
/// of them reads the system's whole bundle as it is made: tens of milliseconds, on the thread that makes it,
/// which here is the main one. Null when the machine has no TLS.
OwnedObject<GIOStream> tlsClientOver(GIOStream* base, GSocketConnectable* host, GTlsDatabase* roots) {
  const GType client = g_tls_backend_get_client_connection_type(g_tls_backend_get_default());
  return OwnedObject<GIOStream>(
      static_cast<GIOStream*>(g_initable_new(client, nullptr, nullptr, "base-io-stream", base,
                                             "server-identity", host, "database", roots, nullptr)));
}

}  // namespace

/// One host's visit, from the connection through the proxy until the handshake is over, either way.
struct ExtraTrust::Visit {
  ExtraTrust& trust;
  OwnedObject<GSocketConnectable> host;

  static void connected(GObject* visitor, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Visit> visit(static_cast<Visit*>(data));
    const OwnedObject<GSocketConnection> connection(
        g_socket_client_connect_finish(G_SOCKET_CLIENT(visitor), result, nullptr));
    const auto tls = connection ? tlsClientOver(G_IO_STREAM(connection.get()), visit->host.get(),
                                                visit->trust.roots_.get())
                                : nullptr;
    if (!tls) return visit->trust.visitEnded();
    g_tls_connection_handshake_async(G_TLS_CONNECTION(tls.get()), G_PRIORITY_DEFAULT, nullptr, shookHands,
                                     visit.release());
  }

  /// The handshake gets through only when the host's certificate bears the extra authority's signature.
  static void shookHands(GObject* tls, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Visit> visit(static_cast<Visit*>(data));
    if (g_tls_connection_handshake_finish(G_TLS_CONNECTION(tls), result, nullptr)) {
      visit->trust.admit(g_tls_connection_get_peer_certificate(G_TLS_CONNECTION(tls)), visit->host.get());
    }
    visit->trust.visitEnded();
  }
};

ExtraTrust::ExtraTrust(WebKitWebContext* context, const std::string& path, const std::string& proxyUrl)
    : context_(context) {
  if (const OwnedObject<GTlsCertificate> extra(g_tls_certificate_new_from_file(path.c_str(), nullptr));
      extra) {
    roots_.reset(g_tls_file_database_new(path.c_str(), nullptr));
    const auto visitor = makeVisitor(proxyUrl);
    for (const char* url : kServiceUrls) {
      if (!admit(extra.get(), url)) visit(visitor.get(), hostOf(url));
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

/// Shakes hands with `host` only to see its certificate.
void ExtraTrust::visit(GSocketClient* visitor, OwnedObject<GSocketConnectable> host) {
  ++visits_;
  GSocketConnectable* const address = host.get();
  g_socket_client_connect_async(visitor, address, nullptr, Visit::connected,
                                new Visit{*this, std::move(host)});
}

void ExtraTrust::visitEnded() {
  if (--visits_ == 0) ready_.resolve();
}

}  // namespace quorrin
