#include "sdk/dialog/local_page.h"

#include "sdk/api/hosts.h"
#include "sdk/device/device_identity.h"
#include "sdk/dialog/bundle_store.h"
#include "sdk/dialog/page_resources.h"
#include "sdk/public/configuration.h"
#include "sdk/public/native_strings.h"
#include "sdk/support/deadline.h"
#include "sdk/support/json.h"
#include "sdk/support/text.h"

namespace quorrin {
namespace {

constexpr std::string_view kLoaderElement = R"(<script src="quorrin-loader.js"></script>)";
constexpr std::string_view kEndOfHead = "</head>";

/// A locked keyring can hold up the device identity for as long as it likes, but not the page.
constexpr auto kBindingTimeout = 1s;

Json initConfig(const DialogServices& services, const DialogSetup& setup) {
  const QuorrinConfig& config = setup.config;
  const std::string lang = resolvedLang(config, services.host);
  const auto strings = QuorrinNativeStrings::forLanguage(lang);

  Json json = {
      {"ticket", setup.ticketId},
      {"appKey", config.appKey()},
      {"lang", lang},
      {"strings",
       {{"loading", strings.loading}, {"retry", strings.retry}, {"loadFailed", strings.verifyUnavailable}}},
      {"theme", config.theme},
      {"nativeChrome", true},
      {"layoutBridge", true},
      {"debug", config.debug},
      {"apiServers", rotatedHosts(config.apiServers(), services.preferredApiHost.get())},
      {"staticServers", config.staticServers()},
      {"nativeSdkVersion", QuorrinConfig::sdkVersion},
      {"enableOffline", config.enableOfflineMode},
      {"enableVoice", config.enableVoice},
      {"offlineFallback", config.enableOfflineMode},
  };
  json.update(retryConfiguration(config));
  if (!setup.deviceId.empty()) json["deviceId"] = setup.deviceId;
  if (!setup.fingerprint.empty()) json["fingerprint"] = setup.fingerprint;
  if (auto init = parseJson(setup.initInline.value_or("")); init && init->is_structured()) {
    json["initInline"] = std::move(*init);
  }
  return json;
}

/// JSON in which no value can end, or keep open, the script element around it.
std::string scriptSafeJson(const Json& value) {
  return replaceAll(replaceAll(writeJson(value).value_or("{}"), "/", "\\/"), "<", "\\u003c");
}

std::string scriptElement(const std::string& script) { return "<script>\n" + script + "\n</script>"; }

std::string endOfHead(const Json& config, const std::optional<QuorrinPreparedBundle>& bundle) {
  std::string html = scriptElement("window.QuorrinInitConfig = " + scriptSafeJson(config) + ";") + "\n";
  if (bundle) html += "<style>\n" + bundle->css + "\n</style>\n" + scriptElement(bundle->js) + "\n";
  return html.append(kEndOfHead);
}

/// Only the page's own text is searched: what is put in may itself hold either marker.
std::string assemble(const PageResources& resources, const std::string& headEnd) {
  const std::string loader =
      resources.loader ? scriptElement(*resources.loader) : std::string(kLoaderElement);
  std::string page;
  for (std::string_view rest = resources.html;;) {
    const std::size_t loaderAt = rest.find(kLoaderElement);
    page += replaceAll(rest.substr(0, loaderAt), kEndOfHead, headEnd);
    if (loaderAt == std::string_view::npos) return page;
    page += loader;
    rest.remove_prefix(loaderAt + kLoaderElement.size());
  }
}

}  // namespace

Task<AssembledPage> makeLocalPage(DialogServices services, DialogSetup setup) {
  auto bundle = co_await services.bundleStore.prepare(setup.signedBundle, setup.config.staticServers());
  if (bundle && !bundle->isInlineSafe()) bundle.reset();
  AssembledPage page{.bundle = bundle ? bundle->manifest.id : "legacy"};

  const auto resources = readPageResources(services.host.resourceFolders());
  if (!resources) co_return page;

  Json config = initConfig(services, setup);
  if (bundle) config["bundleInline"] = true;
  if (!setup.ticketId.empty()) {
    const auto binding = services.deviceIdentity.hasBinding(setup.ticketId);
    const bool canSign = co_await withDeadline(services.runtime, kBindingTimeout, binding);
    if (canSign) config["deviceSign"] = true;
  }
  page.html = assemble(*resources, endOfHead(config, bundle));
  co_return page;
}

}  // namespace quorrin
