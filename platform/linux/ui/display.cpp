#include "platform/linux/ui/display.h"

#include <gtk/gtk.h>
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

}  // namespace quorrin
