#include "platform/linux/https_module_loader.h"

#include <dlfcn.h>
#include <gmodule.h>

#include <system_error>
#include <utility>

#include "platform/linux/module_name.h"
#include "platform/runtime.h"

namespace quorrin {
namespace {

namespace fs = std::filesystem;

/// Found from the library's own file, like its resources, so that an installed tree can be moved.
fs::path libraryModuleFile() {
  fs::path file = httpsModulePath();
  if (file.is_absolute()) return file;
  Dl_info library{};
  if (!dladdr(reinterpret_cast<void*>(&moduleName), &library) || !library.dli_fname) return {};
  std::error_code error;
  const fs::path self = fs::canonical(library.dli_fname, error);
  return error ? fs::path() : self.parent_path() / file;
}

/// Blocks for as long as the dynamic loader takes to map libcurl and all that it links, and to run their
/// constructors: TLS libraries among them start up as they load.
HttpsModuleLoad open(const fs::path& file) {
  if (file.empty()) return {.failure = "The library cannot tell where it lies"};
  GModule* const handle = g_module_open(file.c_str(), G_MODULE_BIND_LOCAL);
  if (!handle) {
    const char* const why = g_module_error();
    return {.failure = why ? why : file.string() + " cannot be loaded"};
  }
  // libcurl's threads and its TLS libraries' state outlive any unloading.
  g_module_make_resident(handle);
  gpointer entry = nullptr;
  HttpsModule* const module = g_module_symbol(handle, kHttpsModuleEntry, &entry)
                                  ? reinterpret_cast<HttpsModuleEntry>(entry)(kHttpsModuleRevision)
                                  : nullptr;
  if (!module) return {.failure = file.string() + " is not this library's HTTPS module"};
  return {.module = module};
}

/// Where the module lies is found on that thread too, since it asks the file system.
template <class FindFile>
Promise<HttpsModuleLoad> loadInBackground(FindFile findFile) {
  Promise<HttpsModuleLoad> promise;
  systemRuntime().background().post(
      [promise, findFile = std::move(findFile)] { promise.resolve(open(findFile())); });
  return promise;
}

}  // namespace

Promise<HttpsModuleLoad> loadHttpsModule(fs::path file) {
  return loadInBackground([file = std::move(file)] { return file; });
}

Promise<HttpsModuleLoad> libraryHttpsModule() {
  static const auto& arrived = *new Promise<HttpsModuleLoad>(loadInBackground(libraryModuleFile));
  return arrived;
}

}  // namespace quorrin
