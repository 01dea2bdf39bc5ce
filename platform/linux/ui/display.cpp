#include "platform/linux/ui/display.h"

#include <gtk/gtk.h>
#include <sys/auxv.h>

namespace quorrin {
namespace {

bool startGtk() {
  if (!mayHaveDisplay()) return false;
  // The program class is the one trace of an earlier attempt, after which GTK would warn of this call.
  if (!gdk_get_program_class()) gtk_disable_setlocale();
  // Without arguments, GTK still names the windows' class after the program.
  return gtk_init_check(nullptr, nullptr);
}

}  // namespace

bool hasDisplay() { return gdk_display_get_default() != nullptr; }

bool mayHaveDisplay() {
  // GTK ends a set-user-id process, and its backends complain when they have nothing to connect to.
  return getauxval(AT_SECURE) == 0 && (g_getenv("DISPLAY") || g_getenv("WAYLAND_DISPLAY"));
}

bool openDisplay() {
  if (hasDisplay()) return true;
  static const bool started = startGtk();
  return started && hasDisplay();
}

}  // namespace quorrin
