#pragma once

#include <quorrin/linux.h>

#include <optional>
#include <utility>

#include "platform/runtime.h"
#include "platform/task.h"
#include "testing/main_loop.h"
#include "testing/service/server.h"
#include "testing/temporary_folder.h"

namespace quorrin {

/// The benchmark program as a host app. It can set the backend's options only once, so every benchmark
/// that uses the backend shares this.
struct HostApp {
  HostApp() {
    setHostOptions({.stateDirectory = state.path(),
                    .proxy = server.proxyUrl(),
                    .trustedCertificate = server.certificatePath()});
  }

  TemporaryFolder state;
  standin::Service service;
  standin::Server server{service};
};

inline HostApp& hostApp() {
  static HostApp app;
  return app;
}

/// Runs `task` off the main thread, and the main loop until it has ended.
template <class T>
T runInBackground(Task<T> task) {
  std::optional<T> result;
  spawn(systemRuntime().background(), std::move(task)).then([&result](const T& value) {
    systemRuntime().main().post([&result, value] { result = value; });
  });
  runMainLoopUntil([&] { return result.has_value(); });
  return result.value();
}

}  // namespace quorrin
