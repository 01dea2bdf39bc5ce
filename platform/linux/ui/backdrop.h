#pragma once

#include <gtk/gtk.h>

#include "platform/linux/ui/connections.h"
#include "platform/linux/ui/widgets.h"

namespace quorrin {

/// A picture of what lies behind a dialog, for a screen on which nothing can be seen through a window: the
/// screen as it was before the dialog, and on it the app's window as that goes on drawing itself.
class Backdrop {
 public:
  /// `parent` is a mapped window or null. `canvas` is redrawn whenever the picture changes.
  Backdrop(GtkWindow* parent, GtkWidget* canvas);

  /// `cairo` is in the screen's coordinates.
  void draw(cairo_t* cairo) const;

 private:
  void copyParent(cairo_t* drawn);

  GtkWidget* parent_;
  GtkWidget* canvas_;
  OwnedSurface screen_;
  OwnedSurface parentPicture_;
  GdkRectangle parentBounds_{};
  Connections connections_;
};

}  // namespace quorrin
