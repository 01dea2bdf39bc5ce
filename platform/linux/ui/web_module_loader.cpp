#include "platform/linux/ui/web_module_loader.h"

#include "platform/linux/module_name.h"
#include "platform/linux/options.h"
#include "platform/linux/private_module.h"
#include "platform/linux/state_folder.h"
#include "platform/runtime.h"

namespace quorrin {
namespace {

/// Blocks for as long as the dynamic loader takes to map WebKit and bind its symbols.
WebModuleLoad open() {
  const PrivateModule opened = openPrivateModule(besideLibrary(webModulePath()), kWebModuleEntry);
  if (!opened.entry) return {.failure = opened.failure};
  static const auto& host = *new WebModuleHost{.revision = kWebModuleRevision,
                                               .runtime = &systemRuntime(),
                                               .options = &hostOptions(),
                                               .stateFolder = stateFolder()};
  WebModule* const module = reinterpret_cast<WebModuleEntry>(opened.entry)(&host);
  if (!module) return {.failure = "The web module is not this library's"};
  return {.module = module};
}

}  // namespace

Promise<WebModuleLoad> loadWebModule() {
  static const auto& arrived = *new Promise<WebModuleLoad>([] {
    Promise<WebModuleLoad> promise;
    systemRuntime().background().post([promise] {
      auto load = open();
      systemRuntime().main().post([promise, load = std::move(load)] { promise.resolve(load); });
    });
    return promise;
  }());
  return arrived;
}

}  // namespace quorrin
