#include "platform/linux/system_proxy.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <utility>
#include <variant>

#include "platform/host.h"
#include "platform/linux/gio_defaults.h"
#include "platform/linux/options.h"
#include "platform/linux/thread.h"
#include "platform/linux/valid_utf8.h"
#include "platform/runtime.h"

namespace quorrin {
namespace {

using OwnedVariant = Owned<GVariant, g_variant_unref>;

/// The schemes of proxies that libcurl knows. GIO knows them all but "socks5h".
constexpr std::array<std::string_view, 6> kCurlSchemes = {"http",    "https",  "socks4",
                                                          "socks4a", "socks5", "socks5h"};

/// The schemes of a resolver's answers and of the host's proxy, and libcurl's for the same. GIO's SOCKS 5
/// leaves host names to the proxy, and so must libcurl's: the page and the requests look them up alike.
constexpr std::pair<std::string_view, std::string_view> kGioSchemes[] = {
    {"http", "http"},       {"https", "https"},     {"socks", "socks5h"}, {"socks5", "socks5h"},
    {"socks5h", "socks5h"}, {"socks4a", "socks4a"}, {"socks4", "socks4"},
};

/// Of a whole name, without its final dot, and of each of its labels.
constexpr std::size_t kMaxHostNameBytes = 253;
constexpr std::size_t kMaxLabelBytes = 63;

/// SOCKS 5 gives each a byte for its length.
constexpr std::size_t kMaxSocks5UserOrPasswordBytes = 255;

/// Of a request that has no way to go, as where libcurl cannot find its proxy.
constexpr TransportError::Code kNoRoute = TransportError::Code::dnsLookupFailed;

constexpr std::string_view kDirect = "direct://";

constexpr const char* kGnomeSchema = "org.gnome.system.proxy";

bool isControl(char c) { return static_cast<unsigned char>(c) < ' ' || c == '\x7f'; }

bool hasBlankOrControl(std::string_view text) {
  return std::ranges::any_of(text, [](char c) { return c == ' ' || isControl(c); });
}

/// A name that a resolver could look up, or an address.
bool isHostName(const char* host) {
  if (g_hostname_is_ip_address(host)) return true;
  const OwnedText ascii(g_hostname_to_ascii(host));
  if (!ascii) return false;
  std::string_view name = ascii.get();
  if (name.ends_with('.')) name.remove_suffix(1);
  if (name.size() > kMaxHostNameBytes) return false;
  while (true) {
    const auto dot = name.find('.');
    const auto label = name.substr(0, dot);
    if (label.empty() || label.size() > kMaxLabelBytes) return false;
    if (dot == std::string_view::npos) return true;
    name.remove_prefix(dot + 1);
  }
}

/// A proxy URL that is whole and plain, split after its scheme.
struct ProxyUrl {
  /// In lower case.
  std::string scheme;
  /// From "://" on.
  std::string rest;
};

/// Checks all but which scheme it has.
std::variant<ProxyUrl, std::string> parsedProxyUrl(std::string_view url) {
  if (hasBlankOrControl(url)) return "has a blank or a control character";
  std::string text(url);
  if (text.find("://") == std::string::npos) text.insert(0, "http://");

  const Owned<GUri, g_uri_unref> parsed(g_uri_parse(text.c_str(), G_URI_FLAGS_HAS_PASSWORD, nullptr));
  if (!parsed) return "is not a URL";
  // Decoded, each part could still hold a line break. libcurl would then drop the proxy, and go direct.
  const char* const userInfo = g_uri_get_userinfo(parsed.get());
  if (userInfo && std::ranges::any_of(std::string_view(userInfo), isControl)) {
    return "has a control character in its user name or password";
  }
  const std::string_view scheme = g_uri_get_scheme(parsed.get());
  if (scheme == "socks" || scheme.starts_with("socks5")) {
    for (const char* part : {g_uri_get_user(parsed.get()), g_uri_get_password(parsed.get())}) {
      if (part && std::strlen(part) > kMaxSocks5UserOrPasswordBytes) {
        return "has a user name or password longer than SOCKS 5 carries, 255 bytes";
      }
    }
  }
  const char* const host = g_uri_get_host(parsed.get());
  if (!host || !*host || hasBlankOrControl(host)) return "names no host";
  if (!isHostName(host)) return "names a host that cannot be a host name";
  if (g_uri_get_port(parsed.get()) == 0) return "has a port outside 1 to 65535";
  const std::string_view path = g_uri_get_path(parsed.get());
  if ((!path.empty() && path != "/") || g_uri_get_query(parsed.get()) || g_uri_get_fragment(parsed.get())) {
    return "has more than a host and a port";
  }
  return ProxyUrl{std::string(scheme), text.substr(text.find("://"))};
}

std::optional<std::string> curlFormOf(const ProxyUrl& url) {
  for (const auto& [gioScheme, curlScheme] : kGioSchemes) {
    if (url.scheme == gioScheme) return std::string(curlScheme) + url.rest;
  }
  return std::nullopt;
}

// The settings.

/// "host:port" of "scheme://user:password@host:port/", of which only the host need be there.
std::string hostOf(std::string_view url) {
  for (const std::string_view end : {"@", "://"}) {
    if (const auto at = url.rfind(end); at != std::string_view::npos) url.remove_prefix(at + end.size());
  }
  return std::string(url.substr(0, url.find('/')));
}

/// The first of `variables` that is set.
std::string variable(std::initializer_list<const char*> variables) {
  for (const char* name : variables) {
    if (auto url = systemHost().environment(name)) return *url;
  }
  return {};
}

/// One proxy URL for each kind. SOCKS is told by its scheme.
ProxySettings settingsFromUrls(const std::string& httpUrl, const std::string& httpsUrl) {
  ProxySettings settings;
  const auto enter = [&](ProxySettings::Proxy& proxy, const std::string& url) {
    if (!url.empty()) (url.starts_with("socks") ? settings.socks : proxy) = {true, hostOf(url)};
  };
  enter(settings.http, httpUrl);
  enter(settings.https, httpsUrl);
  return settings;
}

/// As libproxy reads them: it knows no "all_proxy", and takes the HTTP proxy for HTTPS too.
ProxySettings variableSettings() {
  return settingsFromUrls(variable({"http_proxy", "HTTP_PROXY"}),
                          variable({"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"}));
}

/// Keys of one schema, each read only when the schema has it with the type it should have.
class SchemaKeys {
 public:
  explicit SchemaKeys(GSettingsSchema* schema)
      : schema_(schema), settings_(g_settings_new_full(schema, nullptr, nullptr)) {}

  std::string text(const char* key) const {
    const auto value = read(key, G_VARIANT_TYPE_STRING);
    return value ? validUtf8(g_variant_get_string(value.get(), nullptr)) : "";
  }

  int integer(const char* key) const {
    const auto value = read(key, G_VARIANT_TYPE_INT32);
    return value ? g_variant_get_int32(value.get()) : 0;
  }

  std::optional<SchemaKeys> child(const char* name) const {
    GSettingsSchemaSource* const source = g_settings_schema_source_get_default();
    const std::string id = std::string(g_settings_schema_get_id(schema_.get())) + "." + name;
    GSettingsSchema* const child =
        source ? g_settings_schema_source_lookup(source, id.c_str(), TRUE) : nullptr;
    return child ? std::optional<SchemaKeys>(std::in_place, child) : std::nullopt;
  }

 private:
  OwnedVariant read(const char* key, const GVariantType* type) const {
    if (!g_settings_schema_has_key(schema_.get(), key)) return nullptr;
    OwnedVariant value(g_settings_get_value(settings_.get(), key));
    return value && g_variant_is_of_type(value.get(), type) ? std::move(value) : nullptr;
  }

  Owned<GSettingsSchema, g_settings_schema_unref> schema_;
  OwnedObject<GSettings> settings_;
};

/// What GNOME's resolver reads. Nothing when the desktop's schemas are not installed.
std::optional<ProxySettings> gnomeSettings() {
  GSettingsSchemaSource* const source = g_settings_schema_source_get_default();
  GSettingsSchema* const schema =
      source ? g_settings_schema_source_lookup(source, kGnomeSchema, TRUE) : nullptr;
  if (!schema) return std::nullopt;
  const SchemaKeys proxy(schema);

  ProxySettings settings;
  const std::string mode = proxy.text("mode");
  if (mode == "manual") {
    for (const auto& [kind, name] :
         {std::pair{&settings.http, "http"}, {&settings.https, "https"}, {&settings.socks, "socks"}}) {
      const auto keys = proxy.child(name);
      if (!keys) return std::nullopt;
      const int port = keys->integer("port");
      const std::string host = hostOf(keys->text("host"));
      // A blank host with the default port would look like a proxy.
      const bool isBlank = host.find_first_not_of(" \t") == std::string::npos;
      *kind = {true, isBlank || port <= 0 ? host : host + ":" + std::to_string(port)};
    }
  } else if (mode == "auto") {
    settings.autoConfiguration = {true, proxy.text("autoconfig-url")};
  }
  return settings;
}

/// The name that the default resolver has among GIO's: "gnome", "libproxy", "dummy" and others.
std::string defaultResolverName() {
  makeSettingsBackendFirst();
  const GType type = G_OBJECT_TYPE(g_proxy_resolver_get_default());
  GIOExtensionPoint* const point = g_io_extension_point_lookup(G_PROXY_RESOLVER_EXTENSION_POINT_NAME);
  for (const GList* item = point ? g_io_extension_point_get_extensions(point) : nullptr; item;
       item = item->next) {
    auto* const extension = static_cast<GIOExtension*>(item->data);
    if (g_io_extension_get_type(extension) == type) return g_io_extension_get_name(extension);
  }
  return {};
}

// The lookups.

/// One lookup, shared by the resolver's answer and the patience's end, of which the first settles it.
struct Lookup {
  std::string url;
  Promise<ProxyRoute> route;
  OwnedObject<GProxyResolver> resolver;
  OwnedObject<GCancellable> cancellable{g_cancellable_new()};
  Timer patience;
};

using SharedLookup = std::shared_ptr<Lookup>;

gpointer share(const SharedLookup& lookup) { return new SharedLookup(lookup); }

void unshare(gpointer lookup) { delete static_cast<SharedLookup*>(lookup); }

const SharedLookup& shared(gpointer lookup) { return *static_cast<SharedLookup*>(lookup); }

/// A resolver keeps the context that it was first used from for its own callbacks, such as those of the
/// settings that it watches. This is one that always turns.
GMainContext* lookupContext() {
  static GMainContext* const context = [] {
    GMainContext* const made = g_main_context_new();
    const bool isRunning = startThread("quorrin-proxy", [made] {
      g_main_context_push_thread_default(made);
      while (true) g_main_context_iteration(made, TRUE);
    });
    if (isRunning) return made;
    g_main_context_unref(made);
    return static_cast<GMainContext*>(nullptr);
  }();
  return context;
}

void takeAnswer(GObject* resolver, GAsyncResult* result, gpointer data) {
  const SharedLookup lookup = shared(data);
  unshare(data);
  const Owned<gchar*, g_strfreev> answers(
      g_proxy_resolver_lookup_finish(G_PROXY_RESOLVER(resolver), result, nullptr));
  if (!answers) {
    lookup->route.resolve(TransportError(kNoRoute, "the system's proxy could not be looked up", false));
  } else if (auto proxy = curlProxyFrom(answers.get())) {
    lookup->route.resolve(std::move(*proxy));
  } else {
    lookup->route.resolve(TransportError(kNoRoute, "the system names no proxy that can be used", false));
  }
  lookup->patience.cancel();
}

/// Away from the lookup thread, which a resolver may hold: GNOME's, waiting for a session bus that does not
/// answer, returns from no lookup at all.
Timer patienceFor(const SharedLookup& lookup, Duration wait) {
  return systemRuntime().background().postAfter(wait, [lookup] {
    g_cancellable_cancel(lookup->cancellable.get());
    lookup->route.resolve(TransportError(TransportError::Code::timedOut,
                                         "the system's proxy was not looked up in time", false));
  });
}

/// Lookups on their way to the lookup thread. GLib's own locks are invisible to the thread sanitizer, so
/// this one hands them over.
struct Arrivals {
  std::mutex mutex;
  std::deque<SharedLookup> lookups;
};

Arrivals& arrivals() {
  static auto& instance = *new Arrivals;
  return instance;
}

void beginLookup(const SharedLookup& lookup) {
  makeSettingsBackendFirst();
  if (!lookup->resolver)
    lookup->resolver.reset(G_PROXY_RESOLVER(g_object_ref(g_proxy_resolver_get_default())));
  // A resolver that never calls back keeps its share of the lookup, and only that.
  g_proxy_resolver_lookup_async(lookup->resolver.get(), lookup->url.c_str(), lookup->cancellable.get(),
                                takeAnswer, share(lookup));
}

/// On the lookup thread.
gboolean beginArrivals(gpointer /*none*/) {
  while (true) {
    SharedLookup lookup;
    {
      const std::lock_guard lock(arrivals().mutex);
      if (arrivals().lookups.empty()) return G_SOURCE_REMOVE;
      lookup = std::move(arrivals().lookups.front());
      arrivals().lookups.pop_front();
    }
    beginLookup(lookup);
  }
}

}  // namespace

std::optional<ProxySettings> readProxySettings() {
  if (const std::string& proxy = hostOptions().proxy; !proxy.empty()) {
    return settingsFromUrls(validUtf8(proxy), validUtf8(proxy));
  }
  const std::string resolver = defaultResolverName();
  if (resolver == "gnome") return gnomeSettings();
  if (resolver == "libproxy") return variableSettings();
  // GIO's own, when no other is installed: every connection is direct.
  if (resolver == "dummy") return ProxySettings{};
  return std::nullopt;
}

std::optional<std::string> proxyUrlFault(std::string_view url) {
  auto parsed = parsedProxyUrl(url);
  if (auto* const fault = std::get_if<std::string>(&parsed)) return std::move(*fault);
  if (std::ranges::find(kCurlSchemes, std::get<ProxyUrl>(parsed).scheme) == kCurlSchemes.end()) {
    return "has a scheme other than http, https, socks4, socks4a, socks5 and socks5h";
  }
  return std::nullopt;
}

std::optional<std::string> curlProxyFromHost(std::string_view url) {
  if (proxyUrlFault(url)) return std::nullopt;
  return curlFormOf(std::get<ProxyUrl>(parsedProxyUrl(url)));
}

std::optional<std::string> curlProxyFrom(const char* const* answers) {
  for (; answers && *answers; ++answers) {
    if (*answers == kDirect) return "";
    auto parsed = parsedProxyUrl(*answers);
    const auto* const url = std::get_if<ProxyUrl>(&parsed);
    // Without a scheme it would be taken for HTTP, which the resolver did not say.
    if (!url || std::string_view(*answers).find("://") == std::string_view::npos) continue;
    if (auto proxy = curlFormOf(*url)) return proxy;
  }
  return std::nullopt;
}

ProxyLookup::ProxyLookup(GProxyResolver* resolver, Duration patience)
    : resolver_(resolver ? G_PROXY_RESOLVER(g_object_ref(resolver)) : nullptr), patience_(patience) {}

Promise<ProxyRoute> ProxyLookup::proxyFor(std::string url, Duration limit) const {
  GMainContext* const context = lookupContext();
  const auto wait =
      std::chrono::ceil<std::chrono::milliseconds>(std::clamp<Duration>(std::min(patience_, limit), 0s, 1h));
  if (!context) {
    return resolved<ProxyRoute>(TransportError(kNoRoute, "the system's proxy cannot be looked up", false));
  }
  if (wait <= 0ms) {
    return resolved<ProxyRoute>(TransportError(TransportError::Code::timedOut, "timed out", false));
  }

  const auto lookup = std::make_shared<Lookup>(Lookup{
      .url = std::move(url),
      .resolver = OwnedObject<GProxyResolver>(resolver_ ? G_PROXY_RESOLVER(g_object_ref(resolver_.get()))
                                                        : nullptr)});
  lookup->patience = patienceFor(lookup, wait);
  {
    const std::lock_guard lock(arrivals().mutex);
    arrivals().lookups.push_back(lookup);
  }
  g_main_context_invoke(context, beginArrivals, nullptr);
  return lookup->route;
}

const ProxyLookup& systemProxyLookup() {
  static const auto& lookup = *new ProxyLookup;
  return lookup;
}

}  // namespace quorrin
