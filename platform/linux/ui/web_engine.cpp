#include "platform/linux/ui/web_engine.h"

#include "platform/linux/options.h"
#include "platform/linux/state_folder.h"
#include "platform/linux/ui/sandbox.h"
#include "platform/runtime.h"

namespace quorrin {
namespace {

/// How long the engine's web process outlasts its last view. WebKitGTK keeps for good the connection of a web
/// process that ends soon after it has started, with its thread and its descriptor: on a busy machine, a
/// process of each dialog's own, which the dialog's end ends, often does.
constexpr auto kProcessLinger = 10s;

/// What WebKit would answer with a window of its own.
constexpr const char* kRefusedRequests[] = {"context-menu", "print", "script-dialog"};

/// The host's proxy in GIO's words. GIO, unlike libcurl, needs a scheme, and its SOCKS 5 always leaves
/// host names to the proxy. Empty: the system's, which WebKit follows by itself.
std::string proxyUrl() {
  const std::string& proxy = hostOptions().proxy;
  if (proxy.empty()) return proxy;
  if (proxy.find("://") == std::string::npos) return "http://" + proxy;
  const std::string_view kRemoteNames = "socks5h://";
  if (g_ascii_strncasecmp(proxy.c_str(), kRemoteNames.data(), kRemoteNames.size()) == 0) {
    return "socks5://" + proxy.substr(kRemoteNames.size());
  }
  return proxy;
}

void useProxy(WebKitWebContext* context, const std::string& url) {
  const Owned<WebKitNetworkProxySettings, webkit_network_proxy_settings_free> settings(
      webkit_network_proxy_settings_new(url.c_str(), nullptr));
  webkit_website_data_manager_set_network_proxy_settings(webkit_web_context_get_website_data_manager(context),
                                                         WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings.get());
}

void refuseDownload(WebKitWebContext*, WebKitDownload* download) { webkit_download_cancel(download); }

/// WebKit's own files and folders inside follow the app's umask, and are out of others' reach all the same.
constexpr int kOwnerOnlyFolder = 0700;

/// Pages keep their cookies, storage and cache from one launch to the next, as in a browser. They get a
/// folder of their own, because WebKit's processes are let into it, and the device key may lie beside it.
/// Where that folder cannot be made, pages still work, and keep nothing: WebKit would not, as its sandbox
/// could not let a web process into the folder, the process would die at its start, and the app with it.
WebKitWebsiteDataManager* makeWebsiteData() {
  const auto folder = stateFolder() / "web";
  const auto data = folder / "data";
  const auto cache = folder / "cache";
  if (g_mkdir_with_parents(data.c_str(), kOwnerOnlyFolder) != 0 ||
      g_mkdir_with_parents(cache.c_str(), kOwnerOnlyFolder) != 0) {
    return webkit_website_data_manager_new_ephemeral();
  }
  auto* const manager = WEBKIT_WEBSITE_DATA_MANAGER(webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  // Unlike the rest, cookies stay in memory unless told where to go.
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager),
                                               (data / "cookies.sqlite").c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return manager;
}

WebKitWebContext* makeContext() {
  const OwnedObject<WebKitWebsiteDataManager> websiteData(makeWebsiteData());
  WebKitWebContext* const context = webkit_web_context_new_with_website_data_manager(websiteData.get());
  webkit_web_context_set_sandbox_enabled(context, canSandboxWebProcesses());
  if (const auto url = proxyUrl(); !url.empty()) useProxy(context, url);
  g_signal_connect(context, "download-started", G_CALLBACK(refuseDownload), nullptr);
  return context;
}

WebKitSettings* makeSettings() {
  WebKitSettings* const settings = webkit_settings_new();
  // A card is small, and a graphics driver is the likeliest thing to fail or to start slowly.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  webkit_settings_set_enable_fullscreen(settings, FALSE);
  webkit_settings_set_enable_page_cache(settings, FALSE);
  return settings;
}

/// The slowest part of WebKit's start: the first settings object looks at the graphics drivers.
WebKitSettings* sharedSettings() {
  static WebKitSettings* const settings = makeSettings();
  return settings;
}

Promise<> whenIdle() {
  const auto resolve = [](gpointer promise) -> gboolean {
    std::unique_ptr<Promise<>>(static_cast<Promise<>*>(promise))->resolve();
    return G_SOURCE_REMOVE;
  };
  Promise<> idle;
  g_idle_add(resolve, new Promise<>(idle));
  return idle;
}

gboolean refuse() { return TRUE; }

gboolean refuseFileChooser(WebKitWebView*, WebKitFileChooserRequest* request) {
  webkit_file_chooser_request_cancel(request);
  return TRUE;
}

gboolean goOnWithoutCredential(WebKitWebView*, WebKitAuthenticationRequest* request) {
  webkit_authentication_request_authenticate(request, nullptr);
  return TRUE;
}

/// A fetch cannot be taken up again as a page's load can, but the next one will get through.
void admitForNextTime(WebKitWebResource* resource, GTlsCertificate* certificate) {
  WebEngine::shared().extraTrust().admit(certificate, webkit_web_resource_get_uri(resource));
}

void watchResource(WebKitWebView*, WebKitWebResource* resource) {
  g_signal_connect(resource, "failed-with-tls-errors", G_CALLBACK(admitForNextTime), nullptr);
}

Task<> startStepByStep() {
  co_await runOn(systemRuntime().background(), canSandboxWebProcesses);
  co_await whenIdle();
  sharedSettings();
  co_await whenIdle();
  WebEngine::shared();
  co_await whenIdle();
}

}  // namespace

WebEngine& WebEngine::shared() {
  static auto& engine = *new WebEngine;
  return engine;
}

Promise<> WebEngine::warmUp() {
  static const auto& started = *new Promise<>(spawn(systemRuntime().main(), startStepByStep()));
  return started;
}

WebEngine::WebEngine()
    : context_(makeContext()),
      policies_(webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr)),
      extraTrust_(context_.get(), hostOptions().trustedCertificate, proxyUrl()) {}

OwnedWidget WebEngine::makeView(WebKitWebView* related) {
  auto view = makeWebKitView(related ? related : processKeeper());
  ++views_;
  keeperRelease_.cancel();
  const auto gone = [](gpointer engine, GObject*) { static_cast<WebEngine*>(engine)->viewGone(); };
  // Destroying a view ends its page, however many still hold it.
  g_object_weak_ref(G_OBJECT(view.get()), gone, this);
  return view;
}

WebKitWebView* WebEngine::processKeeper() {
  if (!keeper_ || keepersProcessEnded_) {
    keeper_ = makeWebKitView(nullptr);
    keepersProcessEnded_ = false;
    const auto ended = [](bool* keepersProcessEnded) { *keepersProcessEnded = true; };
    g_signal_connect_swapped(keeper_.get(), "web-process-terminated", G_CALLBACK(+ended),
                             &keepersProcessEnded_);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(keeper_.get()), "", nullptr);
  }
  return WEBKIT_WEB_VIEW(keeper_.get());
}

void WebEngine::viewGone() {
  if (--views_ > 0) return;
  keeperRelease_ = systemRuntime().main().postAfter(kProcessLinger, [this] { keeper_.reset(); });
}

OwnedWidget WebEngine::makeWebKitView(WebKitWebView* related) {
  const OwnedObject<WebKitUserContentManager> content(webkit_user_content_manager_new());
  // A related view brings its context with it.
  auto view = ownWidget(g_object_new(WEBKIT_TYPE_WEB_VIEW, related ? "related-view" : "web-context",
                                     related ? gpointer{related} : context_.get(),  //
                                     "settings", sharedSettings(),                  //
                                     "website-policies", policies_.get(),           //
                                     "user-content-manager", content.get(), nullptr));

  for (const char* request : kRefusedRequests)
    g_signal_connect(view.get(), request, G_CALLBACK(refuse), nullptr);
  g_signal_connect(view.get(), "run-file-chooser", G_CALLBACK(refuseFileChooser), nullptr);
  g_signal_connect(view.get(), "authenticate", G_CALLBACK(goOnWithoutCredential), nullptr);
  g_signal_connect(view.get(), "resource-load-started", G_CALLBACK(watchResource), nullptr);
  // A file dropped on the view would be opened in it.
  gtk_drag_dest_unset(view.get());
  return view;
}

}  // namespace quorrin
