#include "platform/linux/system_proxy.h"

#include <gmock/gmock.h>
#include <netdb.h>
#include <quorrin/linux.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "platform/linux/linux_http.h"
#include "platform/runtime.h"
#include "sdk/public/build_settings.h"
#include "testing/gnome_settings.h"
#include "testing/service/server.h"
#include "testing/service/socks_proxy.h"

/// The resolver of this program, so that no lookup leaves the machine: it knows no name.
extern "C" [[gnu::visibility("default")]] int getaddrinfo(const char*, const char*, const addrinfo*,
                                                          addrinfo**) {
  return EAI_NONAME;
}

// A proxy resolver that answers as a test tells it to.

struct ScriptedResolver {
  GObject parent;
  gchar** answers;
  gboolean fails;
  gboolean hangs;
  /// Holds the thread that asks, as a resolver that makes a call which never returns does.
  gboolean blocks;
  /// The lookups that it hangs on, until they are let go. They arrive on the lookup thread.
  std::mutex* mutex;
  std::vector<GTask*>* held;
  std::condition_variable* letGo;
};

struct ScriptedResolverClass {
  GObjectClass parent;
};

namespace {

void answer(GTask* task, ScriptedResolver* self) {
  if (self->fails) {
    g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_FAILED, "no answer");
  } else {
    g_task_return_pointer(task, g_strdupv(self->answers), reinterpret_cast<GDestroyNotify>(g_strfreev));
  }
}

void initResolverInterface(GProxyResolverInterface* interface);

}  // namespace

// Registered by a type module, so that GLib itself adds the interface: added from a call of ours, GLib would
// release its type lock in a tail call straight back into ours, which the thread sanitizer, told to ignore
// GLib's locking, takes for a stray unlock by us.
G_DEFINE_DYNAMIC_TYPE_EXTENDED(ScriptedResolver, scripted_resolver, G_TYPE_OBJECT, 0,
                               G_IMPLEMENT_INTERFACE_DYNAMIC(G_TYPE_PROXY_RESOLVER, initResolverInterface))

struct ScriptedModule {
  GTypeModule parent;
};

struct ScriptedModuleClass {
  GTypeModuleClass parent;
};

G_DEFINE_TYPE(ScriptedModule, scripted_module, G_TYPE_TYPE_MODULE)

void scripted_module_init(ScriptedModule*) {}

void scripted_module_class_init(ScriptedModuleClass* type) {
  G_TYPE_MODULE_CLASS(type)->load = [](GTypeModule* module) -> gboolean {
    scripted_resolver_register_type(module);
    return TRUE;
  };
  G_TYPE_MODULE_CLASS(type)->unload = [](GTypeModule*) {};
}

/// The module is in use for as long as the program runs.
GType scriptedResolverType() {
  static const GType type = [] {
    g_type_module_use(G_TYPE_MODULE(g_object_new(scripted_module_get_type(), nullptr)));
    return scripted_resolver_get_type();
  }();
  return type;
}

void scripted_resolver_class_finalize(ScriptedResolverClass*) {}

void scripted_resolver_init(ScriptedResolver* self) {
  self->mutex = new std::mutex;
  self->held = new std::vector<GTask*>;
  self->letGo = new std::condition_variable;
}

void scripted_resolver_class_init(ScriptedResolverClass* type) {
  G_OBJECT_CLASS(type)->finalize = [](GObject* self) {
    auto* const resolver = reinterpret_cast<ScriptedResolver*>(self);
    {
      // It may end on another thread than the one that let go of its lookups.
      const std::lock_guard lock(*resolver->mutex);
      delete resolver->held;
    }
    delete resolver->mutex;
    delete resolver->letGo;
    g_strfreev(resolver->answers);
    G_OBJECT_CLASS(scripted_resolver_parent_class)->finalize(self);
  };
}

namespace {

ScriptedResolver* scripted(gpointer resolver) {
  return G_TYPE_CHECK_INSTANCE_CAST(resolver, scriptedResolverType(), ScriptedResolver);
}

void initResolverInterface(GProxyResolverInterface* interface) {
  interface->lookup = [](GProxyResolver* self, const gchar*, GCancellable*, GError**) {
    return g_strdupv(scripted(self)->answers);
  };
  interface->lookup_async = [](GProxyResolver* self, const gchar*, GCancellable* cancellable,
                               GAsyncReadyCallback callback, gpointer data) {
    GTask* const task = g_task_new(self, cancellable, callback, data);
    if (scripted(self)->hangs) {
      const std::lock_guard lock(*scripted(self)->mutex);
      return scripted(self)->held->push_back(task);
    }
    if (scripted(self)->blocks) {
      std::unique_lock lock(*scripted(self)->mutex);
      scripted(self)->letGo->wait(lock, [self] { return !scripted(self)->blocks; });
    }
    answer(task, scripted(self));
    g_object_unref(task);
  };
  interface->lookup_finish = [](GProxyResolver*, GAsyncResult* result, GError** error) {
    return static_cast<gchar**>(g_task_propagate_pointer(G_TASK(result), error));
  };
}

}  // namespace

namespace quorrin {
namespace {

using Code = TransportError::Code;
using OwnedResolver = OwnedObject<GProxyResolver>;
using Answers = std::vector<const char*>;

OwnedResolver resolverThat(Answers answers, bool fails = false, bool hangs = false, bool blocks = false) {
  auto* const resolver = scripted(g_object_new(scriptedResolverType(), nullptr));
  answers.push_back(nullptr);
  resolver->answers = g_strdupv(const_cast<gchar**>(answers.data()));
  resolver->fails = fails;
  resolver->hangs = hangs;
  resolver->blocks = blocks;
  return OwnedResolver(G_PROXY_RESOLVER(resolver));
}

/// Ends the lookups that `resolver` hangs or blocks on, which hold it in turn.
void letGo(const OwnedResolver& resolver) {
  ScriptedResolver* const self = scripted(resolver.get());
  const std::lock_guard lock(*self->mutex);
  self->blocks = FALSE;
  self->letGo->notify_all();
  for (GTask* task : std::exchange(*self->held, {})) {
    g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_CANCELLED, "let go");
    g_object_unref(task);
  }
}

/// A new one of GNOME's, which reads the settings as they are now.
OwnedResolver gnomeResolver() {
  g_proxy_resolver_get_default();  // loads GIO's modules
  GIOExtensionPoint* const point = g_io_extension_point_lookup(G_PROXY_RESOLVER_EXTENSION_POINT_NAME);
  GIOExtension* const gnome = g_io_extension_point_get_extension_by_name(point, "gnome");
  return OwnedResolver(G_PROXY_RESOLVER(g_object_new(g_io_extension_get_type(gnome), nullptr)));
}

/// The proxy in libcurl's form, or the code of the error that the request fails with.
std::variant<std::string, Code> routeOf(const OwnedResolver& resolver, Duration patience = 1min,
                                        Duration limit = 1min) {
  std::promise<std::variant<std::string, Code>> route;
  ProxyLookup(resolver.get(), patience)
      .proxyFor("https://host.test/", limit)
      .then([&](const ProxyRoute& way) {
        if (const auto* error = std::get_if<TransportError>(&way)) {
          EXPECT_FALSE(error->requestSent()) << error->what();
          route.set_value(error->code());
        } else {
          route.set_value(std::get<std::string>(way));
        }
      });
  return route.get_future().get();
}

/// GNOME's resolver, with settings of this program's own. Some of them have a type that they should not.
class DesktopEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    desktop_.emplace("[system/proxy/socks]\nhost='socks.test'\nport='1080'\n", "ubuntu:GNOME");
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  }

 private:
  std::optional<GnomeSettings> desktop_;
};

const auto* const kDesktop = testing::AddGlobalTestEnvironment(new DesktopEnvironment);

/// The desktop's settings. Each test starts from their defaults, with the keys of the wrong type.
class DesktopProxy : public testing::Test {
 protected:
  DesktopProxy() {
    for (const auto& [settings, key] : {std::pair{proxy.get(), "mode"},
                                        {proxy.get(), "autoconfig-url"},
                                        {http.get(), "host"},
                                        {http.get(), "port"},
                                        {http.get(), "use-authentication"},
                                        {http.get(), "authentication-user"},
                                        {http.get(), "authentication-password"},
                                        {https.get(), "host"},
                                        {https.get(), "port"}}) {
      g_settings_reset(settings, key);
    }
  }

  void set(GSettings* settings, const char* key, const char* text) {
    g_settings_set_string(settings, key, text);
  }

  void manual(const std::string& host, int port) {
    set(proxy.get(), "mode", "manual");
    set(https.get(), "host", host.c_str());
    g_settings_set_int(https.get(), "port", port);
  }

  OwnedObject<GSettings> proxy{g_settings_new("org.gnome.system.proxy")};
  OwnedObject<GSettings> http{g_settings_new("org.gnome.system.proxy.http")};
  OwnedObject<GSettings> https{g_settings_new("org.gnome.system.proxy.https")};
};

TEST(ProxyAnswers, TheFirstThatLibcurlCanUseIsTakenInItsOwnForm) {
  const std::pair<Answers, std::optional<std::string>> cases[] = {
      {{}, std::nullopt},
      {{"direct://", "http://proxy.test:3128"}, ""},
      {{"http://ada:pw%0Ax@proxy.test:3128", "direct://"}, ""},
      {{"http://ada:p%3Aw%40%2Fx%20y%25@proxy.test:3128"}, "http://ada:p%3Aw%40%2Fx%20y%25@proxy.test:3128"},
      {{"http://proxy.test:3128"}, "http://proxy.test:3128"},
      {{"HTTPS://u:p@[::1]:443/"}, "https://u:p@[::1]:443/"},
      {{"socks://proxy.test:1080"}, "socks5h://proxy.test:1080"},
      {{"socks5://proxy.test:1080"}, "socks5h://proxy.test:1080"},
      {{"socks4a://proxy.test:1080"}, "socks4a://proxy.test:1080"},
      {{"use-proxy:", "ftp://proxy.test:21", "proxy.test:3128", "http://:3128", "http://proxy.test:0",
        "http://proxy.test:65536", "http://proxy.test:3128/path", "http://[::1", "http://a\r\nX-Evil: 1:3128",
        "http://a%0d%0aX-Evil:3128", "http://a b:3128", "http://ada%0D:pw@proxy.test:3128",
        "http://ada:pw%0A@proxy.test:3128", "socks4://proxy.test:1080"},
       "socks4://proxy.test:1080"},
      {{"http://proxy.test:0", "http://ada:pw%0Ax@proxy.test:3128", "http://a..b:3128"}, std::nullopt},
  };
  for (auto [answers, proxy] : cases) {
    answers.push_back(nullptr);
    EXPECT_EQ(curlProxyFrom(answers.data()), proxy) << (answers[0] ? answers[0] : "none");
  }
}

TEST(ProxyUrlFault, OnlyAPlainProxyUrlPasses) {
  const std::string longLabel = "http://" + std::string(64, 'a') + ".test:3128";
  const std::string longName = "http://" + std::string(1 << 20, 'a') + ":3128";
  const auto withUser = [](const char* scheme, const std::string& user, const std::string& password) {
    return std::string(scheme) + "://" + user + ":" + password + "@proxy.test:1080";
  };
  const std::string most(255, 'a'), tooMany(256, 'a');
  std::string encodedTooMany;
  for (int i = 0; i < 256; ++i) encodedTooMany += "%41";
  const std::string socks5Longest = withUser("socks5", most, most),
                    socks5LongUser = withUser("socks5", tooMany, "p"),
                    socks5hLongPassword = withUser("socks5h", "u", tooMany),
                    socksLongUser = withUser("socks", encodedTooMany, "p"),
                    httpLongUser = withUser("http", tooMany, tooMany),
                    socks4LongUser = withUser("socks4", tooMany, "");
  const char* const tooLongForSocks5 = "has a user name or password longer than SOCKS 5 carries, 255 bytes";
  const std::pair<const char*, const char*> cases[] = {
      {socks5Longest.c_str(), nullptr},
      {socks5LongUser.c_str(), tooLongForSocks5},
      {socks5hLongPassword.c_str(), tooLongForSocks5},
      {socksLongUser.c_str(), tooLongForSocks5},
      {httpLongUser.c_str(), nullptr},
      {socks4LongUser.c_str(), nullptr},
      {"http://127.0.0.1:3128", nullptr},
      {"proxy.test:3128", nullptr},
      {"socks5h://u:p%40ss@proxy.test:1080/", nullptr},
      {"https://[::1]:8443", nullptr},
      {"not a url", "has a blank or a control character"},
      {"http://proxy.test:3128\r\nX-Evil: 1", "has a blank or a control character"},
      {"http://[::1", "is not a URL"},
      {"http://proxy.test:65536", "is not a URL"},
      {"http://proxy.test:0", "has a port outside 1 to 65535"},
      {"http://:3128", "names no host"},
      {"http://a%0Ab:3128", "names no host"},
      {"http://proxy.test:3128/path", "has more than a host and a port"},
      {"ftp://proxy.test:21", "has a scheme other than http, https, socks4, socks4a, socks5 and socks5h"},
      {"ht%0Atp://proxy.test:3128", "is not a URL"},
      {"http://proxy.test:31%0A28", "is not a URL"},
      {"http://ada:p%20w%25@proxy.test:3128", nullptr},
      {"http://ada:pw%0Ax@127.0.0.1:3128", "has a control character in its user name or password"},
      {"http://ada%0D:pw@proxy.test:3128", "has a control character in its user name or password"},
      {"socks5://ada:pw%09@proxy.test:1080", "has a control character in its user name or password"},
      {"http://ada:pw%7F@proxy.test:3128", "has a control character in its user name or password"},
      {"http://proxy..test:3128", "names a host that cannot be a host name"},
      {longLabel.c_str(), "names a host that cannot be a host name"},
      {longName.c_str(), "names a host that cannot be a host name"},
      {"http://a.b.c.d.e.f.test.:3128", nullptr},
  };
  for (const auto& [url, fault] : cases) {
    EXPECT_EQ(proxyUrlFault(url), fault ? std::optional<std::string>(fault) : std::nullopt)
        << std::string_view(url).substr(0, 80);
  }
}

TEST(HostProxy, LeavesNamesToASocks5ProxyAsGioDoes) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"proxy.test:3128", "http://proxy.test:3128"},
      {"SOCKS5://ada:pw@proxy.test:1080", "socks5h://ada:pw@proxy.test:1080"},
      {"socks5h://proxy.test:1080", "socks5h://proxy.test:1080"},
      {"socks4://proxy.test:1080", "socks4://proxy.test:1080"},
      {"http://ada:pw%0Ax@proxy.test:3128", std::nullopt},
  };
  for (const auto& [url, proxy] : cases) EXPECT_EQ(curlProxyFromHost(url), proxy) << url;
}

TEST(ProxyLookup, OnlyADirectAnswerGoesDirectAndEveryOtherWayWithoutAProxyFails) {
  using Route = std::variant<std::string, Code>;
  EXPECT_EQ(routeOf(resolverThat({"socks://proxy.test:1080"})), Route("socks5h://proxy.test:1080"));
  EXPECT_EQ(routeOf(resolverThat({"direct://"})), Route(""));
  EXPECT_EQ(routeOf(resolverThat({"http://ada:pw%0Ax@proxy.test:3128"})), Route(Code::dnsLookupFailed));
  EXPECT_EQ(routeOf(resolverThat({"http://proxy.test:1"}, /*fails=*/true)), Route(Code::dnsLookupFailed));
  const auto hanging = resolverThat({"http://proxy.test:1"}, false, /*hangs=*/true);
  EXPECT_EQ(routeOf(hanging, 20ms), Route(Code::timedOut));
  EXPECT_EQ(routeOf(hanging, 1min, 20ms), Route(Code::timedOut));
  EXPECT_EQ(routeOf(hanging, 1min, 0s), Route(Code::timedOut));
  letGo(hanging);

  // Neither the one that holds the lookup thread nor those after it wait for it longer than their patience.
  const auto blocking = resolverThat({"http://proxy.test:1"}, false, false, /*blocks=*/true);
  EXPECT_EQ(routeOf(blocking, 20ms), Route(Code::timedOut));
  EXPECT_EQ(routeOf(resolverThat({"direct://"}), 20ms), Route(Code::timedOut));
  letGo(blocking);
  EXPECT_EQ(routeOf(resolverThat({"direct://"})), Route(""));
}

TEST_F(DesktopProxy, TheSettingsAreThoseOfTheDesktopAndItsAutoConfigurationCounts) {
  EXPECT_FALSE(readProxySettings().value().https.isEnabled);

  manual("proxy.test", 3128);
  auto settings = readProxySettings().value();
  EXPECT_TRUE(settings.https.isEnabled && settings.http.isEnabled && settings.socks.isEnabled);
  EXPECT_EQ(settings.https.host, "proxy.test:3128");
  EXPECT_EQ(settings.http.host, "");
  // Of the wrong type, the port reads as its default: none.
  EXPECT_EQ(settings.socks.host, "socks.test");
  EXPECT_FALSE(settings.autoConfiguration.isEnabled);

  set(proxy.get(), "mode", "auto");
  set(proxy.get(), "autoconfig-url", "http://wpad.test/proxy.pac");
  settings = readProxySettings().value();
  EXPECT_FALSE(settings.https.isEnabled);
  EXPECT_TRUE(settings.autoConfiguration.isEnabled);
  EXPECT_EQ(settings.autoConfiguration.host, "http://wpad.test/proxy.pac");
}

Task<Code> endingOf(Task<HttpResponse> exchange) {
  try {
    co_return (co_await exchange).status == 200 ? Code{} : Code::unknown;
  } catch (const TransportError& error) {
    // Whatever stopped it on the way to a proxy, nothing can have left.
    EXPECT_TRUE(error.code() == Code::cancelled || !error.requestSent()) << error.what();
    co_return error.code();
  }
}

/// Over TLS, to the stand-in through a proxy, or straight to a name that no lookup knows. A code of 0
/// for an answer.
Code send(LinuxHttp& client, HttpRequest request = {}, std::stop_token stop = {}) {
  if (request.url.empty()) request.url = "https://" + std::string(settings::kApiHosts[0]) + "/";
  std::promise<Code> ended;
  spawn(systemRuntime().background(), endingOf(client.send(std::move(request))), std::move(stop))
      .then([&](Code code) { ended.set_value(code); });
  return ended.get_future().get();
}

class DesktopProxyOverTls : public DesktopProxy {
 protected:
  Code send(const ProxyLookup& lookup, HttpRequest request = {}, std::stop_token stop = {}) {
    LinuxHttp client("", server.certificatePath(), lookup);
    return quorrin::send(client, std::move(request), std::move(stop));
  }

  int port() const { return std::stoi(server.proxyUrl().substr(server.proxyUrl().rfind(':') + 1)); }

  standin::Service service;
  standin::Server server{service};
};

TEST_F(DesktopProxyOverTls, OnlyWithoutAProxyDoesARequestGoDirectAndAProxyThatCannotBeUsedFailsIt) {
  const std::pair<std::function<void()>, Code> cases[] = {
      {[] {}, Code::cannotFindHost},
      {[&] { manual("", port()); }, Code::dnsLookupFailed},
      {[&] { manual("127.0.0.1", 0); }, Code::dnsLookupFailed},
      {[&] { manual("127.0.0.1\r\nX-Evil: 1", port()); }, Code::dnsLookupFailed},
      {[&] {
         set(proxy.get(), "mode", "auto");
         set(proxy.get(), "autoconfig-url", "http://127.0.0.1:1/proxy.pac");
       },
       Code::dnsLookupFailed},
      // GNOME's resolver takes the HTTP proxy, with its credentials, for HTTPS too.
      {[&] {
         manual("", 0);
         set(http.get(), "host", "127.0.0.1");
         g_settings_set_int(http.get(), "port", port());
         g_settings_set_boolean(http.get(), "use-authentication", TRUE);
         set(http.get(), "authentication-user", "ada");
         set(http.get(), "authentication-password", "pw\nx");
       },
       Code::dnsLookupFailed},
  };
  for (const auto& [setUp, code] : cases) {
    setUp();
    EXPECT_EQ(send(ProxyLookup(gnomeResolver().get())), code);
  }
  EXPECT_EQ(server.tunnels(settings::kApiHosts[0]), 0);
  manual("127.0.0.1", port());
  EXPECT_EQ(send(ProxyLookup(gnomeResolver().get())), Code{});
  EXPECT_EQ(server.tunnels(settings::kApiHosts[0]), 1);
}

TEST_F(DesktopProxyOverTls, AResolverThatHangsCostsNoMoreThanTheRequestsLimits) {
  const auto resolver = resolverThat({}, false, /*hangs=*/true);
  const ProxyLookup hanging(resolver.get());
  EXPECT_EQ(send(hanging, {.connectTimeout = 20ms}), Code::timedOut);
  EXPECT_EQ(send(hanging, {.timeout = 20ms}), Code::timedOut);
  std::stop_source stop;
  std::thread cancel([&] { stop.request_stop(); });
  EXPECT_EQ(send(hanging, {}, stop.get_token()), Code::cancelled);
  cancel.join();
  EXPECT_EQ(send(ProxyLookup(resolver.get(), 20ms)), Code::timedOut);
  letGo(resolver);
}

TEST(HostsSocksProxy, IsToldTheHostsNameAndFailsTheRequestWhenItRefusesNames) {
  using Names = standin::SocksProxy::Names;
  standin::Service service;
  standin::Server server{service};
  const std::string host = std::string(settings::kApiHosts[0]);
  for (const auto& [names, code] :
       {std::pair{Names::accepted, Code{}}, {Names::refused, Code::cannotConnectToHost}}) {
    const standin::SocksProxy socks(server.proxyUrl(), names);
    LinuxHttp client(socks.url(), server.certificatePath());
    EXPECT_EQ(send(client), code);
    EXPECT_THAT(socks.destinations(), testing::ElementsAre(host + ":443"));
  }
  EXPECT_EQ(server.tunnels(host), 1);
}

/// In a process of its own, as the host's options are fixed once they are read.
[[noreturn]] void readWithTheHostsProxy() {
  setHostOptions({.proxy = "http://ada:secret@proxy.test:3128/"});
  const auto settings = readProxySettings().value();
  const bool isTheHosts = settings.http.isEnabled && settings.https.host == "proxy.test:3128";
  std::exit(isTheHosts ? 0 : 1);
}

TEST(HostProxyDeathTest, OutranksTheDesktopsInTheSettings) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(readWithTheHostsProxy(), testing::ExitedWithCode(0), "");
}

/// Whether the settings say that a proxy is set exactly when a request goes through it, with `variable`
/// naming one. In a process of its own, which GIO has not yet given GNOME's resolver, and whose
/// environment changes before any thread reads it.
bool agreeWith(const char* variable) {
  setenv("XDG_CURRENT_DESKTOP", "XFCE", 1);
  standin::Service service;
  standin::Server server{service};
  setenv(variable, server.proxyUrl().c_str(), 1);

  const bool isSet = readProxySettings().value().https.isEnabled;
  LinuxHttp client("", server.certificatePath());
  const Code code = send(client);
  const bool wentThrough = code == Code{} && server.tunnels(settings::kApiHosts[0]) == 1;
  std::fprintf(stderr, "set %d, went through %d, ended with %d\n", isSet, wentThrough,
               static_cast<int>(code));
  return isSet == wentThrough && (wentThrough || code == Code::cannotFindHost);
}

TEST(ProxyVariablesDeathTest, SayThatAProxyIsSetExactlyWhenTheyCarryTheTraffic) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* variable : {"ALL_PROXY", "all_proxy", "HTTPS_PROXY", "http_proxy"}) {
    EXPECT_EXIT(std::exit(agreeWith(variable) ? 0 : 1), testing::ExitedWithCode(0), "") << variable;
  }
}

}  // namespace
}  // namespace quorrin
