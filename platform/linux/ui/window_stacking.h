#pragma once

namespace quorrin {

/// How a dialog's window can be put over an app's window on the display that GTK uses.
enum class WindowStacking {
  /// A window of its own, at a place on the screen that the app chooses: X11.
  placed,
  /// Part of the app window's surface, at a place relative to it: a Wayland compositor, which lets no
  /// client choose where its own windows go.
  attached,
  /// Neither: a Wayland compositor that cannot join one surface to another.
  unplaceable,
};

/// Main thread only, with a display.
WindowStacking windowStacking();

}  // namespace quorrin
