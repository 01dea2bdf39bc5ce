#pragma once

#include <gtk/gtk.h>

#include "platform/ui.h"

namespace quorrin {

/// Where a dialog lies, in the screen's coordinates.
struct Placement {
  /// What the mask dims.
  GdkRectangle mask{};
  /// The mask, and whatever more the card needs: it overhangs an app window that is too small for it.
  GdkRectangle window{};
  GdkRectangle card{};
};

/// Centres a card of any size on `mask`. One that overhangs is moved, and then cut, to fit `workArea`.
Placement place(Size card, const GdkRectangle& mask, const GdkRectangle& workArea);

/// What the user sees of a mapped window: it leaves out the shadow that a window may draw around itself.
GdkRectangle visibleFrameOf(GtkWindow* window);

/// The same, in the coordinates of the window's own surface, where it begins at the title bar that the window
/// draws itself, if any.
GdkRectangle visibleFrameOnSurface(GtkWindow* window);

/// The title bar that a window draws itself, if it shows one. An undecorated window keeps it, but leaves it
/// out.
GtkWidget* shownTitleBar(GtkWindow* window);

/// A rectangle of `area`'s size with the same centre as `frame`.
GdkRectangle centredOn(const GdkRectangle& frame, const GdkRectangle& area);

/// The free part of the monitor that shows `window` or, when that is null, the pointer.
GdkRectangle workAreaAround(GtkWindow* window);

}  // namespace quorrin
