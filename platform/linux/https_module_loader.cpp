#include "platform/linux/https_module_loader.h"

#include <utility>

#include "platform/linux/module_name.h"
#include "platform/linux/private_module.h"
#include "platform/runtime.h"

namespace quorrin {
namespace {

namespace fs = std::filesystem;

/// Blocks for as long as the dynamic loader takes to map libcurl and all that it links, and to run their
/// constructors: TLS libraries among them start up as they load.
HttpsModuleLoad open(const fs::path& file) {
  const PrivateModule opened = openPrivateModule(file, kHttpsModuleEntry);
  if (!opened.entry) return {.failure = opened.failure};
  HttpsModule* const module = reinterpret_cast<HttpsModuleEntry>(opened.entry)(kHttpsModuleRevision);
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
  static const auto& arrived =
      *new Promise<HttpsModuleLoad>(loadInBackground([] { return besideLibrary(httpsModulePath()); }));
  return arrived;
}

}  // namespace quorrin
