#pragma once

#include <filesystem>
#include <string>

#include "platform/linux/https_module.h"
#include "platform/promise.h"

namespace quorrin {

/// An HTTPS module, or why there is none.
struct HttpsModuleLoad {
  HttpsModule* module = nullptr;
  std::string failure;
};

/// Loads the HTTPS module in `file` on one of the runtime's background threads, and promises it there.
/// Each call loads anew: a module that has been loaded stays. Any thread.
Promise<HttpsModuleLoad> loadHttpsModule(std::filesystem::path file);

/// The library's own module, which lies beside it: loaded on first call, and shared by every later one.
/// A load that brings no module is not kept: the next call tries again. Any thread.
Promise<HttpsModuleLoad> libraryHttpsModule();

}  // namespace quorrin
