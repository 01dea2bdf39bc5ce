#include "platform/linux/options.h"

#include <gio/gio.h>

#include <mutex>
#include <utility>

namespace quorrin {
namespace {

struct Settings {
  std::mutex mutex;
  QuorrinHostOptions options;
  bool fixed = false;
};

Settings& settings() {
  static auto& instance = *new Settings;
  return instance;
}

void fillDefaults(QuorrinHostOptions& options) {
  const std::string executable = executablePath().filename();
  GApplication* const application = g_application_get_default();
  const char* const applicationId = application ? g_application_get_application_id(application) : nullptr;

  if (options.appId.empty()) options.appId = applicationId ? applicationId : executable;
  if (options.appName.empty()) options.appName = executable;

  // The app may change its working directory later.
  for (std::string* path : {&options.stateDirectory, &options.trustedCertificate}) {
    std::error_code error;
    if (const auto absolute = std::filesystem::absolute(*path, error); !error) *path = absolute;
  }
}

}  // namespace

bool setHostOptions(QuorrinHostOptions options) noexcept {
  const std::lock_guard lock(settings().mutex);
  if (settings().fixed) return false;
  settings().options = std::move(options);
  return true;
}

const QuorrinHostOptions& hostOptions() {
  const std::lock_guard lock(settings().mutex);
  if (!std::exchange(settings().fixed, true)) fillDefaults(settings().options);
  return settings().options;
}

std::filesystem::path executablePath() {
  std::error_code ignored;
  return std::filesystem::read_symlink("/proc/self/exe", ignored);
}

}  // namespace quorrin
