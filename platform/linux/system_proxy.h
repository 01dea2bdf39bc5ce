#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/facts.h"
#include "platform/linux/glib_owned.h"
#include "platform/promise.h"
#include "platform/time.h"

// The proxy that the system names, for requests and for the signals alike. Every call is safe from any
// thread.

namespace quorrin {

/// How long a proxy resolver may think about one URL before the request goes without a proxy.
constexpr auto kProxyLookupPatience = 2s;

/// The settings that GIO's default proxy resolver follows: the host's proxy when it names one, else the
/// desktop's settings for GNOME's resolver, else the standard variables. Nothing when they cannot be read.
/// Linux has no settings for single interfaces. May block: keep it off the main thread.
std::optional<ProxySettings> readProxySettings();

/// Why `url` cannot serve as a proxy for libcurl and GIO alike, or nothing when it can. Without a scheme,
/// it is taken for "http://".
std::optional<std::string> proxyUrlFault(std::string_view url);

/// The first of a resolver's answers, in GIO's form, that libcurl can use, in libcurl's form. Empty for a
/// direct connection, and when no answer is usable: one that is malformed is passed over.
std::string curlProxyFrom(const char* const* answers);

/// Asks a proxy resolver which proxy to take for a URL. The resolver runs on a thread of its own, so that
/// neither the app's main loop nor the transfers wait for it.
class ProxyLookup {
 public:
  /// Null stands for GIO's default resolver, taken on first use.
  explicit ProxyLookup(GProxyResolver* resolver = nullptr, Duration patience = kProxyLookupPatience);

  /// Settles, on any thread, with the proxy in libcurl's form, or empty for none: also when the resolver
  /// fails, or gives no answer within the patience or `limit`, whichever is shorter.
  Promise<std::string> proxyFor(std::string url, Duration limit) const;

 private:
  OwnedObject<GProxyResolver> resolver_;
  Duration patience_;
};

/// With GIO's default resolver.
const ProxyLookup& systemProxyLookup();

}  // namespace quorrin
