/*
 * Builds dialogs directly on WebKitGTK around one process-wide engine, which the first constructor
 * call makes and nothing frees. Each dialog relates its view to the engine's warm view and then
 * destroys that one, and the destructor makes the next, so dialogs have to follow one another
 * without overlapping. The page sends its text as a window event, the relay in the private world
 * passes it to the message handler, and `received` turns the first "ready" into `isReady_`. Signal
 * handlers hold a plain `this`, so the destructor disconnects them before anything else.
 */
#include "bench/endurance/bare_dialog.h"

#include <cstdlib>
#include <string>
#include <utility>

namespace quorrin {
namespace {

constexpr const char* kWorld = "bare";
// Has to match the name in `webkit.messageHandlers.bare`, which the relay and `kWhenDrawn` spell
// out.
constexpr const char* kHandler = "bare";

// The page's side and the private world's, which meet in an event on the window.
constexpr const char* kPageScript =
    R"js(window.post = (text) => dispatchEvent(new CustomEvent("bare", { detail: text }));)js";
constexpr const char* kRelayScript =
    R"js(addEventListener("bare", (event) => webkit.messageHandlers.bare.postMessage(event.detail), true);)js";

// `post` exists by the time the inline script runs, as `kPageScript` is injected at document
// start. `main` has the size that the constructor requests for the card, 340 by 200.
constexpr const char* kPage = R"(<!doctype html><html><head><meta charset="utf-8">
<style>html, body { margin: 0; background: transparent; } main { width: 340px; height: 200px; }</style>
</head><body><main><p>A captcha</p><input type="range"></main><script>
  requestAnimationFrame(() => post("ready"));
</script></body></html>)";

/// As the SDK's prewarm does, it opens a connection to the service's first host.
constexpr const char* kWarmPage = R"(<!doctype html><html><head><meta charset="utf-8"></head><body><script>
  fetch("https://gateway-1.quorrin.test/", { method: "HEAD", mode: "no-cors", credentials: "omit", cache: "no-store" })
      .catch(() => {});
</script></body></html>)";

// What the SDK asks of its page: once loaded, once ready (in its own world), and as it ends.
constexpr const char* kLoadedScript = "document.head.appendChild(document.createElement('style'));";
// A frame callback runs before its frame is painted, so only the second one shows that the first
// frame has gone by. "drawn" comes back to `received`, which does nothing with it.
constexpr const char* kWhenDrawn = R"js((async () => {
  for (let frame = 0; frame < 2; ++frame) await new Promise(requestAnimationFrame);
  webkit.messageHandlers.bare.postMessage("drawn");
})();)js";
// The guard makes this do nothing in a page without a `bareEnd`, such as `kPage`.
constexpr const char* kEndScript = "if (window.bareEnd) bareEnd();";

struct Engine {
  Engine(const std::filesystem::path& folder, const std::string& proxyUrl) {
    const auto data = folder / "data", cache = folder / "cache";
    WebKitWebsiteDataManager* const store = WEBKIT_WEBSITE_DATA_MANAGER(webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    WebKitNetworkProxySettings* const proxy = webkit_network_proxy_settings_new(proxyUrl.c_str(), nullptr);
    webkit_website_data_manager_set_network_proxy_settings(store, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
    webkit_network_proxy_settings_free(proxy);
    context = webkit_web_context_new_with_website_data_manager(store);
    g_object_unref(store);
    // WebKit's sandbox on Linux starts its processes through bwrap, so a trial run decides whether
    // it can be used here. The call blocks until the trial ends, and the choice has to be made
    // before the first view starts a web process.
    const bool canSandbox =
        std::system("bwrap --unshare-all --ro-bind / / --proc /proc true 2>/dev/null") == 0;
    webkit_web_context_set_sandbox_enabled(context, canSandbox);
    settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
    webkit_settings_set_enable_page_cache(settings, FALSE);
    // `keeper` is still null inside this call, so `makeView` falls back to the context. Every
    // later view finds it set and is related to it or to another view.
    keeper = GTK_WIDGET(g_object_ref_sink(makeView(nullptr)));
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(keeper), "", nullptr);
    warmAgain();
  }

  /// As the SDK's prewarm does after each dialog.
  void warmAgain() {
    warm = GTK_WIDGET(g_object_ref_sink(makeView(nullptr)));
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(warm), kWarmPage, nullptr);
  }

  // A related view takes its context from the other view, so just one of the two properties is
  // passed. The result is a floating reference, which the caller has to sink.
  GtkWidget* makeView(WebKitWebView* related) {
    if (!related && keeper) related = WEBKIT_WEB_VIEW(keeper);
    WebKitUserContentManager* const content = webkit_user_content_manager_new();
    GtkWidget* const view = GTK_WIDGET(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, related ? "related-view" : "web-context", related ? gpointer{related} : context,
        "settings", settings, "user-content-manager", content, nullptr));
    // The view holds its own reference, so the manager now lives as long as the view needs it.
    g_object_unref(content);
    return view;
  }

  WebKitWebContext* context;
  WebKitSettings* settings;
  /// As the SDK's engine has, a blank page that holds the one web process that every view joins.
  GtkWidget* keeper = nullptr;
  // Null from a dialog's constructor until its destructor calls `warmAgain`.
  GtkWidget* warm;
};

// Only the first call's arguments count. The destructor can therefore call it without any and get
// the same engine.
Engine& engine(const std::filesystem::path& folder = {}, const std::string& proxyUrl = {}) {
  static auto& engine = *new Engine(folder, proxyUrl);
  return engine;
}

}  // namespace

BareDialog::BareDialog(const std::filesystem::path& folder, const std::string& proxyUrl) {
  Engine& bare = engine(folder, proxyUrl);
  // The new view has to be related to the warm one while that still exists; the warm one can go
  // afterwards.
  view_ = GTK_WIDGET(g_object_ref_sink(bare.makeView(WEBKIT_WEB_VIEW(bare.warm))));
  gtk_widget_destroy(bare.warm);
  g_object_unref(std::exchange(bare.warm, nullptr));

  WebKitUserContentManager* const content = webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(view_));
  // Connected before the handler is registered, so that no message can arrive unheard.
  g_signal_connect(content, "script-message-received", G_CALLBACK(received), this);
  // Registered in the private world alone, so the page's own scripts can't reach the handler and
  // need the relay.
  webkit_user_content_manager_register_script_message_handler_in_world(content, kHandler, kWorld);
  constexpr auto kFrames = WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES;
  constexpr auto kTime = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
  for (WebKitUserScript* script :
       {webkit_user_script_new_for_world(kRelayScript, kFrames, kTime, kWorld, nullptr, nullptr),
        webkit_user_script_new(kPageScript, kFrames, kTime, nullptr, nullptr)}) {
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }

  window_ = GTK_WIDGET(g_object_ref_sink(gtk_window_new(GTK_WINDOW_TOPLEVEL)));
  gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window_), 640, 560);
  GtkWidget* const overlay = gtk_overlay_new();
  GtkWidget* const card = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_widget_set_size_request(card, 340, 200);
  gtk_widget_set_halign(card, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(card, GTK_ALIGN_CENTER);
  gtk_container_add(GTK_CONTAINER(window_), overlay);
  // The overlay's main child, which fills the window; the card floats centred above it.
  gtk_container_add(GTK_CONTAINER(overlay), gtk_drawing_area_new());
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), card);
  gtk_box_pack_start(GTK_BOX(card), view_, TRUE, TRUE, 0);
  gtk_widget_show_all(window_);
  gtk_window_present(GTK_WINDOW(window_));
  // Connected before the load is asked for, as the destructor relies on having seen it start.
  g_signal_connect(view_, "load-changed", G_CALLBACK(loadChanged), this);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view_), kPage, "https://bare.test/");
}

BareDialog::~BareDialog() {
  WebKitUserContentManager* const content = webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(view_));
  g_signal_handlers_disconnect_by_data(content, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  // As the SDK's, never before the first load has begun: WebKit would keep the view for good.
  if (hasBegunLoading_) {
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view_), kEndScript, -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  }
  // Destroying the window destroys the view inside it too. The two references taken in the
  // constructor keep both objects valid until they are dropped below.
  gtk_widget_destroy(window_);
  g_object_unref(window_);
  g_object_unref(view_);
  engine().warmAgain();
}

void BareDialog::loadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_STARTED) static_cast<BareDialog*>(self)->hasBegunLoading_ = true;
  if (event != WEBKIT_LOAD_FINISHED) return;
  webkit_web_view_evaluate_javascript(view, kLoadedScript, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void BareDialog::received(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self) {
  const JSCValue* const value = webkit_javascript_result_get_js_value(message);
  char* const text = jsc_value_to_string(const_cast<JSCValue*>(value));
  auto& dialog = *static_cast<BareDialog*>(self);
  // The first "ready" flips the flag and asks for the drawing; a second finds it already true, and
  // "drawn" fails the comparison before the flag is touched.
  if (std::string(text) == "ready" && !std::exchange(dialog.isReady_, true)) {
    // As the SDK waits for the card's first drawing, which answers through the handler.
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(dialog.view_), kWhenDrawn, -1, kWorld, nullptr,
                                        nullptr, nullptr, nullptr);
  }
  g_free(text);
}

}  // namespace quorrin
