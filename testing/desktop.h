#pragma once

#include <gtk/gtk.h>
#include <sys/types.h>

#include <cstdint>
#include <vector>

#include "testing/virtual_display.h"

// What tests of real windows share. Main thread only.

namespace quorrin {

/// An app's window in one flat colour. It starts the virtual display and GTK.
class AppWindow {
 public:
  static constexpr std::uint32_t kColor = 0x00c8c8;
  /// Under half-transparent black.
  static constexpr std::uint32_t kDimmedColor = 0x006464;

  /// Returns once it is on screen.
  explicit AppWindow(GdkRectangle frame = {100, 80, 640, 560});
  ~AppWindow();

  GtkWindow* window() const { return GTK_WINDOW(window_); }
  /// The point of the screen that lies so far from the window's centre.
  VirtualDisplay::Point fromCentre(int x, int y) const;

 private:
  GtkWidget* window_;
};

/// Plays the main loop until the screen shows `color` at a point, give or take rounding.
bool waitForPixel(VirtualDisplay::Point at, std::uint32_t color);

/// The running web processes among this process's descendants.
std::vector<pid_t> webProcesses();

}  // namespace quorrin
