#include "testing/virtual_display.h"

#include <cairo.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "testing/display_servers.h"

namespace quorrin {
namespace {

/// Keeps GTK and WebKit away from the desktop that the tests may have been started on.
constexpr std::pair<const char*, const char*> kEnvironment[] = {
    {"GDK_BACKEND", "x11"},          {"GDK_SCALE", "1"},
    {"GTK_THEME", "Adwaita"},        {"GTK_IM_MODULE", "gtk-im-context-simple"},
    {"GSETTINGS_BACKEND", "memory"}, {"GIO_USE_VFS", "local"},
    {"NO_AT_BRIDGE", "1"},           {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
    {"WEBKIT_A11Y_BUS_ADDRESS", ""}, {"LIBGL_ALWAYS_SOFTWARE", "1"},
};

const char* nameOf(VirtualDisplay::Kind kind) {
  switch (kind) {
    case VirtualDisplay::Kind::x11: return "an X server";
    case VirtualDisplay::Kind::weston: return "weston";
    case VirtualDisplay::Kind::mutter: return "mutter";
  }
  return "?";
}

VirtualDisplay*& started() {
  static VirtualDisplay* display = nullptr;
  return display;
}

}  // namespace

VirtualDisplay& VirtualDisplay::start(Kind kind) {
  VirtualDisplay*& display = started();
  if (display) {
    if (display->kind() != kind) {
      throw std::logic_error(std::string("This process already has ") + nameOf(display->kind()));
    }
    return *display;
  }
  for (const auto& [name, value] : kEnvironment) setenv(name, value, /*overwrite=*/1);
  // Never destroyed: background threads may still draw while the process exits.
  display = (kind == Kind::mutter ? startMutter() : startXServer(kind)).release();
  return *display;
}

VirtualDisplay& VirtualDisplay::shared() { return started() ? *started() : start(Kind::x11); }

void VirtualDisplay::startWindowManager() {
  throw std::logic_error(std::string(nameOf(kind_)) + " manages its windows itself");
}

void VirtualDisplay::startCompositor() {
  throw std::logic_error(std::string(nameOf(kind_)) + " composites its windows itself");
}

void VirtualDisplay::click(Point at) {
  movePointer(at);
  pressButton();
  releaseButton();
}

std::uint32_t VirtualDisplay::pixel(Point at) const {
  if (at.x < 0 || at.y < 0 || at.x >= kWidth || at.y >= kHeight) return 0;
  return picture({at.x, at.y, 1, 1}).at(0) & 0xffffff;
}

std::optional<VirtualDisplay::Area> VirtualDisplay::find(std::uint32_t color) const {
  const auto pixels = picture({0, 0, kWidth, kHeight});
  Point first{kWidth, kHeight}, last{-1, -1};
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if ((pixels[y * kWidth + x] & 0xffffff) != color) continue;
      first = {std::min(first.x, x), std::min(first.y, y)};
      last = {std::max(last.x, x), std::max(last.y, y)};
    }
  }
  if (last.x < 0) return std::nullopt;
  return Area{first.x, first.y, last.x - first.x + 1, last.y - first.y + 1};
}

void VirtualDisplay::saveScreenshot(const std::filesystem::path& png) const {
  auto pixels = picture({0, 0, kWidth, kHeight});
  cairo_surface_t* const screen =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_RGB24,
                                          kWidth, kHeight, kWidth * sizeof(std::uint32_t));
  const auto status = cairo_surface_write_to_png(screen, png.c_str());
  cairo_surface_destroy(screen);
  if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error("Cannot write " + png.string());
}

int connectTo(const std::filesystem::path& socket) {
  sockaddr_un address{.sun_family = AF_UNIX};
  if (socket.native().size() >= sizeof(address.sun_path)) return -1;
  std::strncpy(address.sun_path, socket.c_str(), sizeof(address.sun_path) - 1);
  const int connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (connection >= 0 &&
      connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    return connection;
  }
  if (connection >= 0) close(connection);
  return -1;
}

bool answersWaylandClients(const std::filesystem::path& socket, std::chrono::milliseconds limit) {
  // Not wl_display_connect, which would take a WAYLAND_SOCKET that the tests were started with.
  const int connection = connectTo(socket);
  if (connection < 0) return false;
  // From here on the connection is the display's: disconnecting closes it.
  wl_display* const display = wl_display_connect_to_fd(connection);
  if (!display) return false;

  struct Heard {
    bool shell = false;
    bool answer = false;
  } heard;
  static constexpr wl_registry_listener kGlobals{
      .global =
          [](void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
            if (std::strcmp(interface, "xdg_wm_base") == 0) static_cast<Heard*>(data)->shell = true;
          },
      .global_remove = [](void*, wl_registry*, std::uint32_t) {},
  };
  static constexpr wl_callback_listener kAnswer{
      .done = [](void* data, wl_callback*, std::uint32_t) { static_cast<Heard*>(data)->answer = true; },
  };
  wl_registry* const registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kGlobals, &heard);
  // Answered after every global has been announced.
  wl_callback* const done = wl_display_sync(display);
  wl_callback_add_listener(done, &kAnswer, &heard);

  // wl_display_roundtrip could wait for ever on a compositor that took the connection and is stuck.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!heard.answer && wl_display_flush(display) >= 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd readable{.fd = wl_display_get_fd(display), .events = POLLIN};
    if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) break;
    if (wl_display_dispatch(display) < 0) break;
  }
  wl_callback_destroy(done);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return heard.answer && heard.shell;
}

void useWayland(const std::string& socket, const std::filesystem::path& runtimeDirectory) {
  setenv("XDG_RUNTIME_DIR", runtimeDirectory.c_str(), /*overwrite=*/1);
  setenv("WAYLAND_DISPLAY", socket.c_str(), /*overwrite=*/1);
  setenv("GDK_BACKEND", "wayland", /*overwrite=*/1);
  // Else GDK, WebKit and the programs that tests start could all reach for an X server.
  unsetenv("DISPLAY");
}

}  // namespace quorrin
