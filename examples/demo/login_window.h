#pragma once

#include <gtk/gtk.h>

namespace demo {

/// Opens a login form whose user has just pressed "Sign in". Null when there is no display.
GtkWindow* openLoginWindow(bool dark);

}  // namespace demo
