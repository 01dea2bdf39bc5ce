#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/facts.h"
#include "platform/linux/glib_owned.h"
#include "platform/promise.h"
#include "platform/time.h"
#include "platform/transport_error.h"

// The proxy that the system names, for requests and for the signals alike. Every call is safe from any
// thread.

namespace quorrin {

/// How long a proxy resolver may think about one URL before the request fails.
constexpr auto kProxyLookupPatience = 2s;

/// The settings that GIO's default proxy resolver follows: the host's proxy when it names one, else the
/// desktop's settings for GNOME's resolver, else the standard variables. Nothing when they cannot be read.
/// Linux has no settings for single interfaces. May block: keep it off the main thread.
std::optional<ProxySettings> readProxySettings();

/// Why `url` cannot serve as a proxy for libcurl and GIO alike, or nothing when it can. Without a scheme,
/// it is taken for "http://". The reason never quotes the URL, which may hold a password.
std::optional<std::string> proxyUrlFault(std::string_view url);

/// The host's proxy in libcurl's form, in which names are resolved where GIO resolves them: SOCKS 5 leaves
/// them to the proxy. Nothing when `proxyUrlFault` finds fault with it.
std::optional<std::string> curlProxyFromHost(std::string_view url);

/// The first of a resolver's answers, in GIO's form, that libcurl can use, in libcurl's form: empty for a
/// direct connection. One that is malformed is passed over; nothing when none is left.
std::optional<std::string> curlProxyFrom(const char* const* answers);

/// The way to a URL: through a proxy, in libcurl's form, or direct when empty. Or why there is none, as
/// an error of a request that cannot have left: going direct could go around a proxy that the user named.
using ProxyRoute = std::variant<std::string, TransportError>;

/// Asks a proxy resolver which proxy to take for a URL. The resolver runs on a thread of its own, so that
/// neither the app's main loop nor the transfers wait for it.
class ProxyLookup {
 public:
  /// Null stands for GIO's default resolver, taken on first use.
  explicit ProxyLookup(GProxyResolver* resolver = nullptr, Duration patience = kProxyLookupPatience);

  /// Settles, on any thread, with the way to `url`. There is none when the resolver fails, names no proxy
  /// that libcurl can use, or gives no answer within the patience or `limit`, whichever is shorter.
  Promise<ProxyRoute> proxyFor(std::string url, Duration limit) const;

 private:
  OwnedObject<GProxyResolver> resolver_;
  Duration patience_;
};

/// With GIO's default resolver.
const ProxyLookup& systemProxyLookup();

}  // namespace quorrin
