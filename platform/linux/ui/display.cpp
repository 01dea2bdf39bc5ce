#include "platform/linux/ui/display.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif
#include <sys/auxv.h>

namespace quorrin {
namespace {

bool startGtk() {
  // GTK ends a set-user-id process, and its backends complain when they have nothing to connect to.
  if (getauxval(AT_SECURE) != 0) return false;
  if (!g_getenv("DISPLAY") && !g_getenv("WAYLAND_DISPLAY")) return false;

  // The program class is the one trace of an earlier attempt, after which GTK would warn of this call.
  if (!gdk_get_program_class()) gtk_disable_setlocale();
  return gtk_init_check(nullptr, nullptr);
}

}  // namespace

bool hasDisplay() {
  if (gdk_display_get_default()) return true;
  static const bool started = startGtk();
  return started && gdk_display_get_default();
}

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
