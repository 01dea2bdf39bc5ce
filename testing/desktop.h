#pragma once

#include <gtk/gtk.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testing/virtual_display.h"

// What tests of real windows share. Main thread only.

namespace quorrin {

/// An app's ordinary window, whose content is one flat colour. It starts the virtual display and GTK.
class AppWindow {
 public:
  static constexpr std::uint32_t kColor = 0x00c8c8;
  /// Under half-transparent black.
  static constexpr std::uint32_t kDimmedColor = 0x006464;

  /// Returns once it is on screen. `frame` is its content's; a Wayland compositor puts the window where it
  /// likes.
  explicit AppWindow(GdkRectangle frame = {100, 80, 640, 560});
  ~AppWindow();

  GtkWindow* window() const { return GTK_WINDOW(window_); }
  /// The point of the screen that lies so far from the centre of the window that the user sees: without the
  /// shadow that the window may draw around itself, with the title bar that it may draw on itself.
  VirtualDisplay::Point fromCentre(int x, int y) const;
  /// Where its content lies on screen.
  VirtualDisplay::Area content() const;
  /// Returns once the window has moved, where it can move itself, and has taken the size.
  void setFrame(GdkRectangle frame);

 private:
  /// In the coordinates of the window's surface.
  GdkRectangle visibleFrame() const;
  GdkRectangle contentInWindow() const;
  /// Where the window's surface begins on screen.
  VirtualDisplay::Point origin() const;

  GtkWidget* window_;
  GtkWidget* content_;
  /// Found once, from the content's colour: on Wayland the compositor keeps a window where it put it.
  VirtualDisplay::Point waylandOrigin_;
};

/// Plays the main loop until the screen shows `color` at a point, give or take rounding.
bool waitForPixel(VirtualDisplay::Point at, std::uint32_t color);

/// When the environment's QUORRIN_SCREENSHOTS names a folder, saves the screen in it as `name`.png.
void keepScreenshot(const std::string& name);

/// The running web processes among this process's descendants.
std::vector<pid_t> webProcesses();

}  // namespace quorrin
