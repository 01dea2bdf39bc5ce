#include <fmt/core.h>

#include "sdk/dialog/local_page.h"
#include "sdk/dialog/view_controller.h"
#include "sdk/public/build_settings.h"
#include "sdk/public/configuration.h"
#include "sdk/public/native_strings.h"
#include "sdk/support/url.h"

namespace quorrin {
namespace {

constexpr auto kLoadingViewDelay = 200ms;
constexpr auto kRemotePageTimeout = 60s;

std::string originOf(std::string_view host) { return "https://" + std::string(host); }

std::string buildRemoteUrl(const DialogSetup& setup, const std::string& lang, const std::string& origin) {
  std::string query;
  const auto add = [&query](std::string_view name, std::string_view value) {
    query += fmt::format("{}{}={}", query.empty() ? '?' : '&', name, percentEncoded(value, ":/"));
  };
  add("ticket", setup.ticketId);
  add("app_key", setup.config.appKey());
  add("lang", lang);
  add("theme", setup.config.theme);
  add("api_server", origin);
  if (setup.config.debug) add("debug", "1");
  if (!setup.deviceId.empty()) add("device_id", setup.deviceId);
  if (!setup.fingerprint.empty()) add("fp", setup.fingerprint);
  return origin + "/sdk/native.html" + query;
}

}  // namespace

void QuorrinViewController::startLoading() {
  const Work show = whileOpen([](QuorrinViewController& self) { self.window_->setLoadingViewVisible(true); });
  loadingShowTimer_ = services_.runtime.main().postAfter(kLoadingViewDelay, show);
  if (setup_.config.useLocalHtml) {
    loadLocalPage();
  } else {
    loadRemotePage();
  }
}

void QuorrinViewController::loadLocalPage() {
  whenResolved(spawn(services_.runtime.background(), makeLocalPage(services_, setup_)),
               [](QuorrinViewController& self, const AssembledPage& page) {
                 self.debugLog_("bundle: {}", page.bundle);
                 self.loadLocalHtml(page.html);
               });
  setup_.initInline.reset();
}

void QuorrinViewController::loadLocalHtml(const std::optional<std::string>& html) {
  if (!html) {
    debugLog_("Local HTML file not found; loading the hosted page");
    return loadRemotePage();
  }
  debugLog_("Loading local HTML with inline loader");
  window_->webView().loadHtml(*html, originOf(settings::kStaticHosts.front()));
}

void QuorrinViewController::loadRemotePage() {
  loadingRemotePage_ = true;
  const std::string url = buildRemoteUrl(setup_, resolvedLang(setup_.config, services_.host),
                                         originOf(settings::kApiHosts[remoteHostIndex_]));
  debugLog_("Loading remote URL: {}", url);
  window_->webView().loadUrl(url, kRemotePageTimeout);
}

void QuorrinViewController::didFailNavigation(const TransportError& error, bool provisional) {
  debugLog_("WebView {}: {}", provisional ? "provisional error" : "error", error.what());
  if (error.code() == TransportError::Code::cancelled) return;

  if (loadingRemotePage_ && remoteHostIndex_ + 1 < settings::kApiHosts.size()) {
    ++remoteHostIndex_;
    return loadRemotePage();
  }
  failLater(provisional ? "webview_load_error" : "webview_error", QuorrinNativeStrings::userMessage(error));
}

void QuorrinViewController::webContentProcessDidTerminate() {
  debugLog_("WebView content process terminated");
  failLater("webview_load_error", "Network unavailable");
}

void QuorrinViewController::failLater(const std::string& code, const std::string& message) {
  const Json data = {{"code", code}, {"message", message}};
  later([data](QuorrinViewController& self) { self.handleFail(data); });
}

}  // namespace quorrin
