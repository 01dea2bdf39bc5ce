#include "platform/linux/ui/web_module_loader.h"

#include <optional>
#include <utility>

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

/// The load that every call shares, while it runs or once it has brought the module. Main thread only.
std::optional<Promise<WebModuleLoad>>& sharedLoad() {
  static auto& load = *new std::optional<Promise<WebModuleLoad>>;
  return load;
}

}  // namespace

/// A load that throws, as where memory runs out, fails like any other, and one that brings no module is
/// forgotten: the next call tries again. One that cannot reach the main thread ends the app rather than
/// leave its dialogs waiting for good.
Promise<WebModuleLoad> loadWebModule() {
  if (sharedLoad()) return *sharedLoad();
  Promise<WebModuleLoad> promise;
  systemRuntime().background().post([promise]() noexcept {
    WebModuleLoad load;
    try {
      load = open();
    } catch (...) {
      load.failure = "the load threw";  // short enough to need no memory of its own
    }
    systemRuntime().main().post([promise, load = std::move(load)]() mutable {
      if (!load.module) sharedLoad().reset();
      promise.resolve(std::move(load));
    });
  });
  sharedLoad() = promise;
  return promise;
}

}  // namespace quorrin
