#include "testing/virtual_display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <cairo-xlib.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

/// Starts a program that ends when this process does. What it prints goes to `output`, or nowhere.
void startProgram(std::vector<const char*> command, int output = -1) {
  command.push_back(nullptr);
  if (fork() != 0) return;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  const int nowhere = open("/dev/null", O_WRONLY);
  dup2(output >= 0 ? output : nowhere, STDOUT_FILENO);
  dup2(nowhere, STDERR_FILENO);
  execvp(command[0], const_cast<char**>(command.data()));
  _exit(EXIT_FAILURE);
}

void waitFor(const std::string& program, const std::function<bool()>& isAtWork) {
  using namespace std::chrono_literals;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!isAtWork()) {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error(program + " did not start");
    std::this_thread::sleep_for(10ms);
  }
}

/// Gives the name of the display, once it takes connections.
std::string startServer() {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("No pipe for Xvfb");
  const auto screen =
      std::to_string(VirtualDisplay::kWidth) + "x" + std::to_string(VirtualDisplay::kHeight) + "x24";
  startProgram({"Xvfb", "-displayfd", "1", "-screen", "0", screen.c_str(), "-nolisten", "tcp"}, ready[1]);

  close(ready[1]);
  std::string name = ":";
  for (char digit = 0; read(ready[0], &digit, 1) == 1 && digit != '\n';) name += digit;
  close(ready[0]);
  if (name == ":") throw std::runtime_error("Xvfb did not start");
  return name;
}

}  // namespace

VirtualDisplay& VirtualDisplay::shared() {
  static auto& display = *new VirtualDisplay;
  return display;
}

VirtualDisplay::VirtualDisplay() {
  setenv("DISPLAY", startServer().c_str(), /*overwrite=*/1);
  unsetenv("WAYLAND_DISPLAY");
  for (const auto& [name, value] : kEnvironment) setenv(name, value, /*overwrite=*/1);

  connection_ = XOpenDisplay(nullptr);
  if (!connection_) throw std::runtime_error("Xvfb refused the connection");
  XSynchronize(connection_, True);
}

void VirtualDisplay::startWindowManager() {
  // It owns its selection well before it manages anything, so only a window that it maps can tell.
  const Window probe = XCreateSimpleWindow(connection_, DefaultRootWindow(connection_), 0, 0, 1, 1, 0, 0, 0);
  startProgram({"openbox", "--sm-disable"});
  waitFor("openbox", [&] {
    XMapWindow(connection_, probe);
    int count = 0;
    Atom* const properties = XListProperties(connection_, probe, &count);
    XFree(properties);
    return count > 0;
  });
  XDestroyWindow(connection_, probe);
}

void VirtualDisplay::startCompositor() {
  const Atom selection = XInternAtom(connection_, "_NET_WM_CM_S0", False);
  startProgram({"xcompmgr"});
  waitFor("xcompmgr", [&] { return XGetSelectionOwner(connection_, selection) != None; });
}

void VirtualDisplay::movePointer(Point to) {
  XTestFakeMotionEvent(connection_, DefaultScreen(connection_), to.x, to.y, CurrentTime);
}

void VirtualDisplay::pressButton() { XTestFakeButtonEvent(connection_, Button1, True, CurrentTime); }

void VirtualDisplay::releaseButton() { XTestFakeButtonEvent(connection_, Button1, False, CurrentTime); }

void VirtualDisplay::click(Point at) {
  movePointer(at);
  pressButton();
  releaseButton();
}

void VirtualDisplay::typeKey(const char* name) {
  const KeyCode key = XKeysymToKeycode(connection_, XStringToKeysym(name));
  for (const Bool down : {True, False}) XTestFakeKeyEvent(connection_, key, down, CurrentTime);
}

void VirtualDisplay::requestClose(Point at) {
  const Window root = DefaultRootWindow(connection_);
  XEvent event{.xclient = {.type = ClientMessage, .format = 32}};
  XTranslateCoordinates(connection_, root, root, at.x, at.y, &at.x, &at.y, &event.xclient.window);
  event.xclient.message_type = XInternAtom(connection_, "WM_PROTOCOLS", False);
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection_, "WM_DELETE_WINDOW", False));
  XSendEvent(connection_, event.xclient.window, False, NoEventMask, &event);
}

std::uint32_t VirtualDisplay::pixel(Point at) const {
  XImage* const image =
      XGetImage(connection_, DefaultRootWindow(connection_), at.x, at.y, 1, 1, AllPlanes, ZPixmap);
  const auto color = XGetPixel(image, 0, 0) & 0xffffff;
  XDestroyImage(image);
  return color;
}

void VirtualDisplay::saveScreenshot(const std::filesystem::path& png) const {
  cairo_surface_t* const screen =
      cairo_xlib_surface_create(connection_, DefaultRootWindow(connection_),
                                DefaultVisual(connection_, DefaultScreen(connection_)), kWidth, kHeight);
  const auto status = cairo_surface_write_to_png(screen, png.c_str());
  cairo_surface_destroy(screen);
  if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error("Cannot write " + png.string());
}

}  // namespace quorrin
