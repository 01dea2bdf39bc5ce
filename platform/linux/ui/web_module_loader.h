#pragma once

#include <string>

#include "platform/linux/ui/web_module.h"
#include "platform/promise.h"

namespace quorrin {

/// The library's web module, or why it has none.
struct WebModuleLoad {
  WebModule* module = nullptr;
  std::string failure;
};

/// Loads the library's web module on first call, off the main thread, and promises it on the main thread:
/// every later call shares that one load, unless it brought no module. Main thread only.
Promise<WebModuleLoad> loadWebModule();

}  // namespace quorrin
