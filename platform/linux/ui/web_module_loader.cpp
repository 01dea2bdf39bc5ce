#include "platform/linux/ui/web_module_loader.h"

#include <dlfcn.h>
#include <gmodule.h>

#include <filesystem>
#include <system_error>

#include "platform/linux/module_name.h"
#include "platform/linux/options.h"
#include "platform/linux/state_folder.h"
#include "platform/runtime.h"

namespace quorrin {
namespace {

namespace fs = std::filesystem;

/// Found from the library's own file, like its resources, so that an installed tree can be moved.
fs::path moduleFile() {
  fs::path file = webModulePath();
  if (file.is_absolute()) return file;
  Dl_info library{};
  if (!dladdr(reinterpret_cast<void*>(&moduleName), &library) || !library.dli_fname) return {};
  std::error_code error;
  const fs::path self = fs::canonical(library.dli_fname, error);
  return error ? fs::path() : self.parent_path() / file;
}

/// Blocks for as long as the dynamic loader takes to map WebKit and bind its symbols.
WebModuleLoad open(const fs::path& file) {
  if (file.empty()) return {.failure = "The library cannot tell where it lies"};
  // Through GModule, which holds its lock while it loads: libsoup's constructor asks GModule about what is
  // loaded, while GTK on the main thread may hold GModule's lock and wait for the loader's.
  GModule* const handle = g_module_open(file.c_str(), G_MODULE_BIND_LOCAL);
  if (!handle) {
    const char* const why = g_module_error();
    return {.failure = why ? why : file.string() + " cannot be loaded"};
  }
  // WebKit's threads and types outlive any unloading.
  g_module_make_resident(handle);
  gpointer entry = nullptr;
  static const auto& host = *new WebModuleHost{.revision = kWebModuleRevision,
                                               .runtime = &systemRuntime(),
                                               .options = &hostOptions(),
                                               .stateFolder = stateFolder()};
  WebModule* const module = g_module_symbol(handle, kWebModuleEntry, &entry)
                                ? reinterpret_cast<WebModuleEntry>(entry)(&host)
                                : nullptr;
  if (!module) return {.failure = file.string() + " is not this library's web module"};
  return {.module = module};
}

}  // namespace

Promise<WebModuleLoad> loadWebModule() {
  static const auto& arrived = *new Promise<WebModuleLoad>([] {
    Promise<WebModuleLoad> promise;
    systemRuntime().background().post([promise] {
      auto load = open(moduleFile());
      systemRuntime().main().post([promise, load = std::move(load)] { promise.resolve(load); });
    });
    return promise;
  }());
  return arrived;
}

}  // namespace quorrin
