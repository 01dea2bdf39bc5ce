#include "platform/linux/ui/window_stacking.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace quorrin {

WindowStacking windowStacking() {
#ifdef GDK_WINDOWING_WAYLAND
  if (GdkDisplay* const display = gdk_display_get_default(); GDK_IS_WAYLAND_DISPLAY(display)) {
    // GDK would use the compositor's subsurfaces without asking whether it has any.
    return gdk_wayland_display_query_registry(display, "wl_subcompositor") ? WindowStacking::attached
                                                                           : WindowStacking::unplaceable;
  }
#endif
  return WindowStacking::placed;
}

}  // namespace quorrin
