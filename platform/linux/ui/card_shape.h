#pragma once

#include <gtk/gtk.h>

#include "platform/ui.h"

namespace quorrin {

/// Adds the outline of `frame`, moved outwards by `spread`, to the path. Takes any radius.
void traceCard(cairo_t* cairo, const GdkRectangle& frame, double cornerRadius, double spread = 0);

/// Draws the empty card over its shadow.
void drawCard(cairo_t* cairo, const GdkRectangle& frame, const DialogLayout& layout);

}  // namespace quorrin
