#pragma once

#include <gtk/gtk.h>

#include "platform/ui.h"

namespace quorrin {

/// The app's window behind `presenter`. Null when that is null, or its window has been destroyed.
GtkWindow* windowOf(const Presenter* presenter);

}  // namespace quorrin
