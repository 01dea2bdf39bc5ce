#include "platform/linux/https_module_loader.h"

#include <mutex>
#include <optional>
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

/// Where the module lies is found on that thread too, since it asks the file system. A load that throws,
/// as where memory runs out, is a failure like any other; `failed` runs before one is told.
template <class FindFile>
Promise<HttpsModuleLoad> loadInBackground(FindFile findFile, void (*failed)() = nullptr) {
  Promise<HttpsModuleLoad> promise;
  systemRuntime().background().post([promise, findFile = std::move(findFile), failed] {
    HttpsModuleLoad load;
    try {
      load = open(findFile());
    } catch (...) {
      load.failure = "the load threw";  // short enough to need no memory of its own
    }
    if (!load.module && failed) failed();
    promise.resolve(std::move(load));
  });
  return promise;
}

/// The library's own module, or its load under way. A load that brought none is forgotten.
struct LibraryModule {
  std::mutex mutex;
  std::optional<Promise<HttpsModuleLoad>> load;
};

LibraryModule& libraryModule() {
  static auto& module = *new LibraryModule;
  return module;
}

}  // namespace

Promise<HttpsModuleLoad> loadHttpsModule(fs::path file) {
  return loadInBackground([file = std::move(file)] { return file; });
}

Promise<HttpsModuleLoad> libraryHttpsModule() {
  LibraryModule& library = libraryModule();
  const std::lock_guard lock(library.mutex);
  if (!library.load) {
    library.load = loadInBackground([] { return besideLibrary(httpsModulePath()); },
                                    [] {
                                      const std::lock_guard forgetting(libraryModule().mutex);
                                      libraryModule().load.reset();
                                    });
  }
  return *library.load;
}

}  // namespace quorrin
