/*
 * Runs a headless mutter on a bus and in a runtime folder of its own, and gives tests a display to
 * drive and look at. The constructor builds a chain in which later links need earlier ones: bus,
 * pipewire, wireplumber, mutter, a remote desktop session tied to a screen cast, and a gst-launch
 * reader of that cast. Input goes out as synchronous D-Bus calls on the session. Pictures come
 * back through a pipe to a separate thread, which swaps whole frames into `frame_` under
 * `frameLock_`, from where `picture` copies them.
 */
#include <gtk/gtk.h>
// After GTK, whose headers X11's macros would change.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "testing/display_servers.h"
#include "testing/main_loop.h"
#include "testing/programs.h"

namespace quorrin {
namespace {

using namespace std::chrono_literals;

/// A bus of its own, which starts no services: whatever it would start would outlive the test.
constexpr const char* kBusSettings = R"(<busconfig>
  <type>session</type>
  <listen>unix:dir=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

/// What GNOME sets: a modal dialog sticks to its parent.
constexpr const char* kMutterSettings = R"([org/gnome/mutter]
attach-modal-dialogs=true
)";

// RecordMonitor is asked for this name, so it has to be that of the monitor which startMutter
// requests with --virtual-monitor.
constexpr const char* kMonitor = "Meta-0";
constexpr int kLeftButton = 0x110;  // BTN_LEFT, as evdev numbers it
constexpr int kCallLimitMs = 10'000;
constexpr auto kUnheardMove = std::chrono::seconds(1);
// Four bytes a pixel, as in the BGRx that startPictures asks for. A screen of 1000 by 500 would
// take 2,000,000 bytes, or 500,000 elements of `frame_`.
constexpr auto kFrameBytes = std::size_t{VirtualDisplay::kWidth} * VirtualDisplay::kHeight * 4;

class MutterDisplay final : public VirtualDisplay {
 public:
  // The order matters: startBus fills `busAddress_` for the environment, startRemoteDesktop needs
  // mutter's services and finds `node_`, and startPictures reads the stream that `node_` names.
  MutterDisplay() : VirtualDisplay(Kind::mutter), runtime_(makeRuntimeDirectory()) {
    startBus();
    const ChildProgram::Environment environment{{"XDG_RUNTIME_DIR", runtime_.string()},
                                                {"DBUS_SESSION_BUS_ADDRESS", busAddress_}};
    const ChildProgram media({"pipewire"}, environment);
    // wireplumber ends at once when pipewire does not take its connection yet, and then nothing links the
    // screen cast to its reader.
    media.waitUntil("taking connections", [&] {
      // The probe closes what it opened, so repeated tries do not pile up descriptors.
      const int connection = connectTo(runtime_ / "pipewire-0");
      if (connection >= 0) close(connection);
      return connection >= 0;
    });
    const ChildProgram sessionManager({"wireplumber"}, environment);
    startMutter(environment);
    startRemoteDesktop();
    startPictures(environment);
    useWayland(kSocket, runtime_);
  }

  /// mutter finds the surface under its pointer only in a later turn of its own, so a button pressed at once
  /// could go to the surface that the pointer left: a move ends once this process has heard of it, or, over
  /// no window of this process, after a while.
  void movePointer(Point to) override {
    // A move to the same place would change nothing that could be heard, and would wait for the
    // whole of kUnheardMove. `pointer_` starts at -1, -1, so a first move to 0, 0 still goes out.
    if (to.x == pointer_.x && to.y == pointer_.y) return;
    pointer_ = to;
    const auto heard = [device = appsPointer()] {
      PointerState state;
      if (device) state.window = gdk_device_get_window_at_position(device, &state.x, &state.y);
      return state;
    };
    // Read before the call: afterwards the move may already have been heard, and there would be
    // nothing to compare with.
    const PointerState before = heard();
    call("NotifyPointerMotionAbsolute",
         g_variant_new("(sdd)", streamPath_.c_str(), static_cast<double>(to.x), static_cast<double>(to.y)));
    if (!appsPointer()) return;
    runMainLoopUntil(
        [&] {
          // Either a new window or a new position counts: going from 5, 5 in one window to 5, 5 in
          // another changes just the window. Over no window of this process `window` is null, and
          // the wait runs to its limit.
          const PointerState now = heard();
          return now.window && (now.window != before.window || now.x != before.x || now.y != before.y);
        },
        kUnheardMove);
  }

  void pressButton() override { call("NotifyPointerButton", g_variant_new("(ib)", kLeftButton, TRUE)); }

  void releaseButton() override { call("NotifyPointerButton", g_variant_new("(ib)", kLeftButton, FALSE)); }

  void typeKey(const char* name) override {
    // The name is X11's without its XK_ prefix, such as "Shift_L". The lookup needs no X server,
    // which mutter runs without here.
    const auto key = static_cast<guint32>(XStringToKeysym(name));
    for (const gboolean down : {gboolean{TRUE}, gboolean{FALSE}}) press(key, down);
  }

  /// Alt+F4, mutter's binding for closing the focused window.
  void requestClose(Point) override {
    // Alt goes down first and comes up last, so that F4 is struck while it is held and no key
    // stays down for the input that follows.
    press(XK_Alt_L, TRUE);
    press(XK_F4, TRUE);
    press(XK_F4, FALSE);
    press(XK_Alt_L, FALSE);
  }

 protected:
  // Gives the pixels row by row. `area` must lie within the screen, as its edges are used directly
  // as offsets into `frame_`.
  std::vector<std::uint32_t> picture(Area area) const override {
    std::vector<std::uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(area.width) * area.height);
    // Held for the whole copy, so that readFrames cannot swap in a newer frame between two rows.
    const std::lock_guard lock(frameLock_);
    for (int y = area.y; y < area.y + area.height; ++y) {
      const auto* const row = frame_.data() + static_cast<std::size_t>(y) * kWidth;
      pixels.insert(pixels.end(), row + area.x, row + area.x + area.width);
    }
    return pixels;
  }

 private:
  static constexpr const char* kSocket = "wayland-quorrin";

  struct PointerState {
    GdkWindow* window = nullptr;
    int x = 0;
    int y = 0;
  };

  /// Null until GTK has started on this display.
  static GdkDevice* appsPointer() {
    GdkDisplay* const display = gdk_display_get_default();
    GdkSeat* const seat = display ? gdk_display_get_default_seat(display) : nullptr;
    return seat ? gdk_seat_get_pointer(seat) : nullptr;
  }

  void startBus() {
    const auto settings = runtime_ / "bus.conf";
    // The path replaces the two characters of %s, and snprintf adds a null, so this leaves one
    // byte to spare: a template of 300 and a path of 20 give a buffer of 320 for 318 characters
    // and the null. The resize then cuts the text to its real length.
    std::string text(std::strlen(kBusSettings) + runtime_.string().size(), '\0');
    text.resize(std::snprintf(text.data(), text.size(), kBusSettings, runtime_.c_str()));
    // The unnamed stream ends with this statement, so the file is written and closed before
    // dbus-daemon reads it.
    std::ofstream(settings) << text;

    int address[2];
    if (pipe2(address, O_CLOEXEC) != 0) throw std::runtime_error("No pipe for dbus-daemon");
    // The pipe's writing end becomes the child's descriptor 3, to which --print-address=3 sends
    // the address. The daemon chooses that address itself, as the settings give it just a folder.
    const ChildProgram bus(
        {"dbus-daemon", "--nofork", "--config-file=" + settings.string(), "--print-address=3"}, {},
        address[1], 3);
    close(address[1]);
    busAddress_ = bus.readLine("giving its address", address[0]);
    close(address[0]);

    GError* error = nullptr;
    // For a connection made by address, GIO has to be told that a message bus is at the other end:
    // it then says Hello and gets the unique name that calls to services need.
    bus_ = g_dbus_connection_new_for_address_sync(
        busAddress_.c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                             G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!bus_) throw std::runtime_error("The bus refused the connection: " + takeMessage(error));
  }

  // The environment is a copy, so the settings added here reach mutter alone.
  void startMutter(ChildProgram::Environment environment) {
    const auto configuration = runtime_ / "config";
    std::filesystem::create_directories(configuration / "glib-2.0" / "settings");
    std::ofstream(configuration / "glib-2.0" / "settings" / "keyfile") << kMutterSettings;
    environment.insert(environment.end(),
                       {{"GSETTINGS_BACKEND", "keyfile"}, {"XDG_CONFIG_HOME", configuration.string()}});
    const std::string monitor = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    const ChildProgram mutter({"mutter", "--headless", "--wayland", "--no-x11", "--wayland-display", kSocket,
                               "--virtual-monitor", monitor},
                              environment);
    // The socket and the two names can appear at different moments, and startRemoteDesktop calls
    // both services right after this.
    mutter.waitUntil("answering clients and offering its remote desktop", [&] {
      return answersWaylandClients(runtime_ / kSocket) && hasOwner("org.gnome.Mutter.ScreenCast") &&
             hasOwner("org.gnome.Mutter.RemoteDesktop");
    });
  }

  /// A remote desktop session that shares the monitor, so that input lands where the pictures show it.
  void startRemoteDesktop() {
    remoteDesktop_ = objectPath(callOn("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                                       "org.gnome.Mutter.RemoteDesktop", "CreateSession", nullptr));
    GVariant* const id =
        callOn("org.gnome.Mutter.RemoteDesktop", remoteDesktop_, "org.freedesktop.DBus.Properties", "Get",
               g_variant_new("(ss)", "org.gnome.Mutter.RemoteDesktop.Session", "SessionId"));
    // Get answers with a variant inside a tuple. Unpacking it gives a reference of our own,
    // dropped once the builder has taken its own.
    GVariant* idText = nullptr;
    g_variant_get(id, "(v)", &idText);
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&properties, "{sv}", "remote-desktop-session-id", idText);
    g_variant_unref(idText);
    // The id ties the cast to the remote desktop session, so the one Start below sets both going.
    const std::string screenCast = objectPath(
        callOn("org.gnome.Mutter.ScreenCast", "/org/gnome/Mutter/ScreenCast", "org.gnome.Mutter.ScreenCast",
               "CreateSession", g_variant_new("(a{sv})", &properties)));
    g_variant_unref(id);

    GVariantBuilder noProperties;
    g_variant_builder_init(&noProperties, G_VARIANT_TYPE_VARDICT);
    streamPath_ =
        objectPath(callOn("org.gnome.Mutter.ScreenCast", screenCast, "org.gnome.Mutter.ScreenCast.Session",
                          "RecordMonitor", g_variant_new("(sa{sv})", kMonitor, &noProperties)));

    // The stream names its node once the session runs; the signal comes on this context.
    GMainContext* const context = g_main_context_new();
    // Signals arrive on the context that is the thread's default when subscribing. With one of its
    // own, the loop below runs this callback without running the main loop's other work.
    g_main_context_push_thread_default(context);
    // Subscribed before Start, or the signal could pass before anyone listens.
    const guint subscription = g_dbus_connection_signal_subscribe(
        bus_, nullptr, "org.gnome.Mutter.ScreenCast.Stream", "PipeWireStreamAdded", streamPath_.c_str(),
        nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
           gpointer node) { g_variant_get(parameters, "(u)", static_cast<guint32*>(node)); },
        &node_, nullptr);
    g_variant_unref(callOn("org.gnome.Mutter.RemoteDesktop", remoteDesktop_,
                           "org.gnome.Mutter.RemoteDesktop.Session", "Start", nullptr));
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // 0 stands for no node yet. The callback runs inside the iteration, on this thread, so `node_`
    // needs no lock. The iteration does not block, so the deadline is checked even when nothing
    // arrives.
    while (node_ == 0 && std::chrono::steady_clock::now() < deadline) {
      if (!g_main_context_iteration(context, FALSE)) std::this_thread::sleep_for(10ms);
    }
    g_dbus_connection_signal_unsubscribe(bus_, subscription);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    if (node_ == 0) throw std::runtime_error("mutter's screen cast named no stream within 30 s");

    // mutter drops the first key that its new virtual keyboard sends.
    typeKey("Shift_L");
  }

  /// Every frame of the stream comes through a pipe; the last one is the screen.
  void startPictures(const ChildProgram::Environment& environment) {
    int frames[2];
    if (pipe2(frames, O_CLOEXEC) != 0) throw std::runtime_error("No pipe for the screen cast");
    const std::string caps =
        "video/x-raw,format=BGRx,width=" + std::to_string(kWidth) + ",height=" + std::to_string(kHeight);
    // The pipe carries bare pixels with no mark between frames, so the format and size in `caps`
    // must match kFrameBytes exactly; otherwise readFrames would cut the frames in the wrong
    // places.
    const ChildProgram reader(
        {"gst-launch-1.0", "-q", "pipewiresrc", "path=" + std::to_string(node_), "always-copy=true", "!",
         "videoconvert", "!", caps, "!", "fdsink", "fd=3", "sync=false"},
        environment, frames[1], 3);
    // With this copy closed, the pipe ends when the reader does, and readFrames returns.
    close(frames[1]);
    // Sized before the thread starts, as nothing locks it here. `next` in readFrames has the same
    // size, so a swap keeps it.
    frame_.assign(kFrameBytes / 4, 0);
    std::thread([this, input = frames[0]] { readFrames(input); }).detach();
    reader.waitUntil("giving pictures", [&] { return framesSeen_.load() > 0; });
  }

  // Owns `input` and closes it when the pipe ends or fails. It fills `next` without the lock and
  // holds that just for the swap, which also hands back the old frame's memory for the next round.
  void readFrames(int input) {
    std::vector<std::uint32_t> next(kFrameBytes / 4);
    for (;;) {
      auto* const bytes = reinterpret_cast<char*>(next.data());
      std::size_t done = 0;
      while (done < kFrameBytes) {
        // A read returns what the pipe holds, often less than a frame. With frames of 2,000,000
        // bytes, a first read of 65,536 leaves 1,934,464 to ask for, so bytes of the following
        // frame stay in the pipe.
        const ssize_t got = read(input, bytes + done, kFrameBytes - done);
        if (got <= 0) {
          close(input);
          return;
        }
        done += static_cast<std::size_t>(got);
      }
      const std::lock_guard lock(frameLock_);
      frame_.swap(next);
      // Counted after the swap, so that startPictures, on seeing 1, can rely on a real picture in
      // `frame_`.
      ++framesSeen_;
    }
  }

  void press(guint32 key, gboolean down) { call("NotifyKeyboardKeysym", g_variant_new("(ub)", key, down)); }

  void call(const char* method, GVariant* arguments) {
    g_variant_unref(callOn("org.gnome.Mutter.RemoteDesktop", remoteDesktop_,
                           "org.gnome.Mutter.RemoteDesktop.Session", method, arguments));
  }

  // The caller has to unref the answer. An error reply, or none within kCallLimitMs, becomes an
  // exception that names the method.
  GVariant* callOn(const char* service, const std::string& object, const char* interface, const char* method,
                   GVariant* arguments) const {
    GError* error = nullptr;
    GVariant* const answer =
        g_dbus_connection_call_sync(bus_, service, object.c_str(), interface, method, arguments, nullptr,
                                    G_DBUS_CALL_FLAGS_NONE, kCallLimitMs, nullptr, &error);
    if (!answer)
      throw std::runtime_error(std::string("mutter refused ") + method + ": " + takeMessage(error));
    return answer;
  }

  // Asks the bus rather than the service, so a name that nobody owns yet gives false instead of an
  // error.
  bool hasOwner(const char* name) const {
    GVariant* const answer = callOn("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "NameHasOwner", g_variant_new("(s)", name));
    gboolean owned = FALSE;
    g_variant_get(answer, "(b)", &owned);
    g_variant_unref(answer);
    return owned;
  }

  // Uses up the caller's reference to `answer`. `&o` borrows the path from inside it, hence the
  // copy before the unref.
  static std::string objectPath(GVariant* answer) {
    const char* path = nullptr;
    g_variant_get(answer, "(&o)", &path);
    std::string text = path;
    g_variant_unref(answer);
    return text;
  }

  // Takes ownership of `error`, which may be null, and copies the message before freeing it.
  static std::string takeMessage(GError* error) {
    std::string message = error ? error->message : "no reason given";
    g_clear_error(&error);
    return message;
  }

  std::filesystem::path runtime_;
  std::string busAddress_;
  GDBusConnection* bus_ = nullptr;
  std::string remoteDesktop_;
  std::string streamPath_;
  guint32 node_ = 0;
  Point pointer_{-1, -1};

  // Guards `frame_`; mutable because `picture` is const and still has to lock.
  mutable std::mutex frameLock_;
  std::vector<std::uint32_t> frame_;
  std::atomic<int> framesSeen_ = 0;
};

}  // namespace

std::unique_ptr<VirtualDisplay> startMutter() { return std::make_unique<MutterDisplay>(); }

}  // namespace quorrin
