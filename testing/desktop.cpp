/*
 * Shows a real GTK window on the virtual display and observes what reaches the screen. The
 * constructor and `setFrame` play the main loop until the window has the state asked for, and
 * throw if it does not come. Positions add the origin of the window's surface to GTK's
 * allocations; on Wayland that origin comes from finding the window's colour on screen, elsewhere
 * from GDK. The remaining functions wait for a pixel, save the screen and search the process
 * table.
 */
#include "testing/desktop.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "testing/main_loop.h"

namespace quorrin {
namespace {

// Index 0 is red, 1 green and 2 blue: index 1 of 0x00c8c8 shifts by 8 and gives 200.
int channel(std::uint32_t color, int index) { return (color >> (16 - 8 * index)) & 0xff; }

gboolean drawFlat(GtkWidget*, cairo_t* cairo) {
  const auto part = [](int index) { return channel(AppWindow::kColor, index) / 255.0; };
  cairo_set_source_rgb(cairo, part(0), part(1), part(2));
  cairo_paint(cairo);
  return TRUE;
}

struct Process {
  std::string name;
  char state = 0;
  pid_t parent = 0;
};

// Reads the first four fields of the stat file. If the process has gone, the defaults stay, and
// parent 0 ends a walk up the ancestors.
Process describe(pid_t id) {
  Process process;
  std::ifstream("/proc/" + std::to_string(id) + "/stat") >> id >> process.name >> process.state >>
      process.parent;
  return process;
}

}  // namespace

AppWindow::AppWindow(GdkRectangle frame) {
  // GTK connects to its display in `gtk_init`, so the virtual one must be there first.
  const VirtualDisplay& display = VirtualDisplay::shared();
  gtk_init(nullptr, nullptr);
  // GTK owns a top-level window. This further reference keeps the pointer valid until the
  // destructor.
  window_ = GTK_WIDGET(g_object_ref(gtk_window_new(GTK_WINDOW_TOPLEVEL)));
  content_ = gtk_drawing_area_new();
  gtk_container_add(GTK_CONTAINER(window_), content_);
  g_signal_connect(content_, "draw", G_CALLBACK(drawFlat), nullptr);
  gtk_window_move(window(), frame.x, frame.y);
  gtk_window_resize(window(), frame.width, frame.height);
  gtk_widget_show_all(window_);

  // The right allocation alone does not prove that anything is drawn, so the screen must show the
  // colour too. On Wayland the coloured area must also have the full size before it gives the
  // origin: found at (130, 90) with the content at (26, 61) in the surface, the origin is (104,
  // 29).
  const bool shown = runMainLoopUntil([&] {
    const GdkRectangle drawn = contentInWindow();
    if (drawn.width != frame.width || drawn.height != frame.height) return false;
    if (!display.isWayland()) return display.pixel(fromCentre(0, 0)) == kColor;
    const auto found = display.find(kColor);
    if (!found || found->width != drawn.width || found->height != drawn.height) return false;
    waylandOrigin_ = {found->x - drawn.x, found->y - drawn.y};
    return true;
  });
  if (!shown) throw std::runtime_error("The app's window did not appear");
}

AppWindow::~AppWindow() {
  gtk_widget_destroy(window_);
  g_object_unref(window_);
}

VirtualDisplay::Point AppWindow::fromCentre(int x, int y) const {
  const GdkRectangle frame = visibleFrame();
  const VirtualDisplay::Point start = origin();
  return {start.x + frame.x + frame.width / 2 + x, start.y + frame.y + frame.height / 2 + y};
}

// Outside Wayland a changed centre is the sign of the move, so the new frame must have another
// centre than the old one. On Wayland the size alone is awaited.
void AppWindow::setFrame(GdkRectangle frame) {
  const auto centre = fromCentre(0, 0);
  gtk_window_move(window(), frame.x, frame.y);
  gtk_window_resize(window(), frame.width, frame.height);
  const bool done = runMainLoopUntil([&] {
    const GdkRectangle now = contentInWindow();
    const auto moved = fromCentre(0, 0);
    const bool isPlaced = VirtualDisplay::shared().isWayland() || moved.x != centre.x || moved.y != centre.y;
    return isPlaced && now.width == frame.width && now.height == frame.height;
  });
  if (!done) throw std::runtime_error("The app's window did not take its new frame");
}

GdkRectangle AppWindow::visibleFrame() const {
  // What GTK tells a Wayland compositor is the window: all that it holds, the title bar too.
  GdkRectangle frame = contentInWindow();
  // Unlike `gtk_container_foreach`, this also visits the window's internal children, such as its
  // title bar. Hidden ones do not count.
  gtk_container_forall(
      GTK_CONTAINER(window_),
      [](GtkWidget* child, gpointer united) {
        GdkRectangle area{};
        gtk_widget_get_allocation(child, &area);
        if (gtk_widget_get_visible(child))
          gdk_rectangle_union(&area, static_cast<GdkRectangle*>(united), static_cast<GdkRectangle*>(united));
      },
      &frame);
  return frame;
}

VirtualDisplay::Area AppWindow::content() const {
  const GdkRectangle area = contentInWindow();
  const VirtualDisplay::Point start = origin();
  return {start.x + area.x, start.y + area.y, area.width, area.height};
}

GdkRectangle AppWindow::contentInWindow() const {
  GdkRectangle area{};
  gtk_widget_get_allocation(content_, &area);
  return area;
}

VirtualDisplay::Point AppWindow::origin() const {
  if (VirtualDisplay::shared().isWayland()) return waylandOrigin_;
  VirtualDisplay::Point point;
  gdk_window_get_root_coords(gtk_widget_get_window(window_), 0, 0, &point.x, &point.y);
  return point;
}

bool waitForPixel(VirtualDisplay::Point at, std::uint32_t color) {
  return runMainLoopUntil([&] {
    const auto shown = VirtualDisplay::shared().pixel(at);
    const auto isNear = [&](int index) {
      // Blending may round a channel either way, so a difference of 1 passes.
      return std::abs(channel(shown, index) - channel(color, index)) <= 1;
    };
    return isNear(0) && isNear(1) && isNear(2);
  });
}

void keepScreenshot(const std::string& name) {
  const char* const folder = std::getenv("QUORRIN_SCREENSHOTS");
  if (!folder || !*folder) return;
  std::filesystem::create_directories(folder);
  VirtualDisplay::shared().saveScreenshot(std::filesystem::path(folder) / (name + ".png"));
}

// Entries of /proc that are no number become 0, for which there is no stat file, and drop out by
// their empty name. Zombies are skipped as well.
std::vector<pid_t> webProcesses() {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const pid_t id = std::atoi(entry.path().filename().c_str());
    Process process = describe(id);
    // The kernel keeps fifteen letters of a name.
    if (process.name != "(WebKitWebProces)" || process.state == 'Z') continue;
    while (process.parent > 0 && process.parent != getpid()) process = describe(process.parent);
    // The walk stops at a child of this process, or at parent 0 when this process is no ancestor.
    if (process.parent > 0) found.push_back(id);
  }
  return found;
}

}  // namespace quorrin
