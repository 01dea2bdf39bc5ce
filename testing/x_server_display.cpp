#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "testing/display_servers.h"
#include "testing/programs.h"

namespace quorrin {
namespace {

/// No panel, so that the work area is the whole screen, and no on-screen keyboard.
constexpr const char* kWestonSettings = R"([core]
idle-time=0

[shell]
panel-position=none
background-color=0xff000000

[input-method]
path=
)";

/// Gives the name of the display, once it takes connections.
std::string startServer() {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("No pipe for Xvfb");
  const auto screen =
      std::to_string(VirtualDisplay::kWidth) + "x" + std::to_string(VirtualDisplay::kHeight) + "x24";
  const ChildProgram server({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"}, {},
                            ready[1], 3);

  close(ready[1]);
  // It writes the number once it listens.
  const std::string number = server.readLine("naming its display", ready[0]);
  close(ready[0]);
  return ":" + number;
}

class XServerDisplay final : public VirtualDisplay {
 public:
  explicit XServerDisplay(Kind kind) : VirtualDisplay(kind) {
    const std::string name = startServer();
    connection_ = XOpenDisplay(name.c_str());
    if (!connection_) throw std::runtime_error("Xvfb refused the connection");
    XSynchronize(connection_, True);

    if (kind == Kind::x11) {
      setenv("DISPLAY", name.c_str(), /*overwrite=*/1);
      unsetenv("WAYLAND_DISPLAY");
    } else {
      startWeston(name);
    }
  }

  void startWindowManager() override {
    if (isWayland()) VirtualDisplay::startWindowManager();
    // It owns its selection well before it manages anything, so only a window that it maps can tell.
    const Window probe = XCreateSimpleWindow(connection_, root(), 0, 0, 1, 1, 0, 0, 0);
    const ChildProgram manager({"openbox", "--sm-disable"});
    manager.waitUntil("managing windows", [&] {
      XMapWindow(connection_, probe);
      int count = 0;
      Atom* const properties = XListProperties(connection_, probe, &count);
      XFree(properties);
      return count > 0;
    });
    XDestroyWindow(connection_, probe);
  }

  void startCompositor() override {
    if (isWayland()) VirtualDisplay::startCompositor();
    // It owns its selection before it redirects and paints the screen: only a half-transparent window that it
    // has blended with what lies below can tell.
    constexpr unsigned long kWhite = 0xffffff;
    constexpr long kHalfOpaque = 0x7fffffff;
    XSetWindowAttributes attributes{.background_pixel = kWhite, .override_redirect = True};
    const Window probe = XCreateWindow(connection_, root(), 0, 0, 1, 1, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
    XChangeProperty(connection_, probe, XInternAtom(connection_, "_NET_WM_WINDOW_OPACITY", False),
                    XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&kHalfOpaque),
                    1);
    XMapRaised(connection_, probe);
    const ChildProgram compositor({"xcompmgr"});
    compositor.waitUntil("compositing", [&] {
      // Black is a screen that it has redirected but not yet painted.
      const std::uint32_t shown = pixel({0, 0});
      return shown != kWhite && shown != 0;
    });
    XDestroyWindow(connection_, probe);
  }

  void movePointer(Point to) override {
    if (weston_) alignWestonsPointer();
    XTestFakeMotionEvent(connection_, DefaultScreen(connection_), to.x, to.y, CurrentTime);
  }

  void pressButton() override { XTestFakeButtonEvent(connection_, Button1, True, CurrentTime); }

  void releaseButton() override { XTestFakeButtonEvent(connection_, Button1, False, CurrentTime); }

  void typeKey(const char* name) override {
    const KeyCode key = XKeysymToKeycode(connection_, XStringToKeysym(name));
    for (const Bool down : {True, False}) XTestFakeKeyEvent(connection_, key, down, CurrentTime);
  }

  void requestClose(Point at) override {
    if (isWayland()) throw std::logic_error("weston has no way to ask a window to close");
    XEvent event{.xclient = {.type = ClientMessage, .format = 32}};
    XTranslateCoordinates(connection_, root(), root(), at.x, at.y, &at.x, &at.y, &event.xclient.window);
    event.xclient.message_type = XInternAtom(connection_, "WM_PROTOCOLS", False);
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection_, "WM_DELETE_WINDOW", False));
    XSendEvent(connection_, event.xclient.window, False, NoEventMask, &event);
  }

 protected:
  std::vector<std::uint32_t> picture(Area area) const override {
    XImage* const image =
        XGetImage(connection_, root(), area.x, area.y, area.width, area.height, AllPlanes, ZPixmap);
    if (!image) throw std::runtime_error("Xvfb gave no picture");
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(area.width) * area.height);
    for (int y = 0; y < area.height; ++y) {
      for (int x = 0; x < area.width; ++x) pixels.push_back(XGetPixel(image, x, y));
    }
    XDestroyImage(image);
    return pixels;
  }

 private:
  Window root() const { return DefaultRootWindow(connection_); }

  /// Its window covers the X screen, whose pointer and keyboard become its seat's.
  void startWeston(const std::string& xDisplay) {
    const auto runtime = makeRuntimeDirectory();
    std::ofstream(runtime / "weston.ini") << kWestonSettings;
    const std::string socket = "wayland-quorrin";
    const ChildProgram weston({"weston", "--backend=x11-backend.so", "--use-pixman", "--idle-time=0",
                               "--config=" + (runtime / "weston.ini").string(), "--socket=" + socket,
                               "--width=" + std::to_string(kWidth), "--height=" + std::to_string(kHeight)},
                              {{"DISPLAY", xDisplay}, {"XDG_RUNTIME_DIR", runtime.string()}});
    weston.waitUntil("showing its output and answering clients", [&] {
      Window parent = 0, *children = nullptr;
      unsigned count = 0;
      XQueryTree(connection_, root(), &parent, &parent, &children, &count);
      XWindowAttributes shown{};
      const bool isShown = count > 0 && XGetWindowAttributes(connection_, children[count - 1], &shown) &&
                           shown.map_state == IsViewable && shown.width == kWidth;
      if (isShown) weston_ = children[count - 1];
      XFree(children);
      return isShown && answersWaylandClients(runtime / socket);
    });
    movePointer({kWidth - 1, kHeight - 1});
    useWayland(socket, runtime);
  }

  /// weston moves its pointer by as much as the X pointer moved since the X pointer last entered its window,
  /// and does not always hear of that entry: it is told again, before every move, where the X pointer is.
  void alignWestonsPointer() {
    Window ignored = 0;
    Point at;
    int inWindow = 0;
    unsigned buttons = 0;
    XQueryPointer(connection_, root(), &ignored, &ignored, &at.x, &at.y, &inWindow, &inWindow, &buttons);
    XEvent entry{.xcrossing = {.type = EnterNotify,
                               .window = weston_,
                               .root = root(),
                               .x = at.x,
                               .y = at.y,
                               .x_root = at.x,
                               .y_root = at.y,
                               .mode = NotifyNormal,
                               .same_screen = True}};
    XSendEvent(connection_, weston_, False, EnterWindowMask, &entry);
  }

  /// The window that shows weston's output, or none.
  Window weston_ = 0;
  _XDisplay* connection_;
};

}  // namespace

std::unique_ptr<VirtualDisplay> startXServer(VirtualDisplay::Kind kind) {
  return std::make_unique<XServerDisplay>(kind);
}

}  // namespace quorrin
