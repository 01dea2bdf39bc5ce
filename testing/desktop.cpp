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

int channel(std::uint32_t color, int index) { return (color >> (16 - 8 * index)) & 0xff; }

gboolean drawFlat(GtkWidget*, cairo_t* cairo) {
  const auto part = [](int index) { return channel(AppWindow::kColor, index) / 255.0; };
  cairo_set_source_rgb(cairo, part(0), part(1), part(2));
  cairo_paint(cairo);
  return FALSE;
}

struct Process {
  std::string name;
  char state = 0;
  pid_t parent = 0;
};

Process describe(pid_t id) {
  Process process;
  std::ifstream("/proc/" + std::to_string(id) + "/stat") >> id >> process.name >> process.state >>
      process.parent;
  return process;
}

}  // namespace

AppWindow::AppWindow(GdkRectangle frame) {
  VirtualDisplay::shared();
  gtk_init(nullptr, nullptr);
  window_ = GTK_WIDGET(g_object_ref(gtk_window_new(GTK_WINDOW_TOPLEVEL)));
  gtk_window_move(window(), frame.x, frame.y);
  gtk_window_resize(window(), frame.width, frame.height);
  gtk_widget_set_app_paintable(window_, TRUE);
  g_signal_connect(window_, "draw", G_CALLBACK(drawFlat), nullptr);
  gtk_widget_show(window_);
  if (!waitForPixel({frame.x + frame.width / 2, frame.y + frame.height / 2}, kColor)) {
    throw std::runtime_error("The app's window did not appear");
  }
}

AppWindow::~AppWindow() {
  gtk_widget_destroy(window_);
  g_object_unref(window_);
}

VirtualDisplay::Point AppWindow::fromCentre(int x, int y) const {
  GdkWindow* const surface = gtk_widget_get_window(window_);
  VirtualDisplay::Point point;
  gdk_window_get_root_coords(surface, gdk_window_get_width(surface) / 2 + x,
                             gdk_window_get_height(surface) / 2 + y, &point.x, &point.y);
  return point;
}

bool waitForPixel(VirtualDisplay::Point at, std::uint32_t color) {
  return runMainLoopUntil([&] {
    const auto shown = VirtualDisplay::shared().pixel(at);
    const auto isNear = [&](int index) {
      return std::abs(channel(shown, index) - channel(color, index)) <= 1;
    };
    return isNear(0) && isNear(1) && isNear(2);
  });
}

std::vector<pid_t> webProcesses() {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const pid_t id = std::atoi(entry.path().filename().c_str());
    Process process = describe(id);
    // The kernel keeps fifteen letters of a name.
    if (process.name != "(WebKitWebProces)" || process.state == 'Z') continue;
    while (process.parent > 0 && process.parent != getpid()) process = describe(process.parent);
    if (process.parent > 0) found.push_back(id);
  }
  return found;
}

}  // namespace quorrin
