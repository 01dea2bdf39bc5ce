#include "platform/linux/ui/sandbox.h"

#include <glib.h>

#include "platform/linux/glib_owned.h"

namespace quorrin {
namespace {

constexpr const char* kBubblewrap = "/usr/bin/bwrap";
constexpr const char* kBusProxy = "/usr/bin/xdg-dbus-proxy";

/// Too many things can forbid it (seccomp, a security module, a masked /proc) to tell without trying.
bool bubblewrapRuns() {
  // clang-format off
  const char* command[] = {
      kBubblewrap, "--unshare-ipc", "--unshare-net", "--unshare-pid", "--unshare-uts",
      "--ro-bind", "/", "/", "--proc", "/proc", "--dev", "/dev",
      kBubblewrap, "--version", nullptr};
  // clang-format on
  // With descriptors left alone, GLib need not fork the app.
  const auto flags = static_cast<GSpawnFlags>(G_SPAWN_LEAVE_DESCRIPTORS_OPEN | G_SPAWN_STDERR_TO_DEV_NULL);
  char* printed = nullptr;
  g_spawn_sync(nullptr, const_cast<char**>(command), nullptr, flags, nullptr, nullptr, &printed, nullptr,
               nullptr, nullptr);
  // The exit status would be lost to an app that reaps every child.
  const OwnedText version(printed);
  return version && *version != '\0';
}

}  // namespace

bool canSandboxWebProcesses() {
  // Inside Flatpak, WebKit has the portal make the sandbox.
  static const bool can = g_file_test("/.flatpak-info", G_FILE_TEST_EXISTS) ||
                          (g_file_test(kBusProxy, G_FILE_TEST_IS_EXECUTABLE) && bubblewrapRuns());
  return can;
}

}  // namespace quorrin
