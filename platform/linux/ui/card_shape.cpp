#include "platform/linux/ui/card_shape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/linux/ui/widgets.h"

namespace quorrin {
namespace {

/// Cairo has no blur. Faint copies of the card, each a little larger, add up to the same soft edge.
void drawShadow(cairo_t* cairo, const GdkRectangle& frame, const DialogLayout& layout) {
  constexpr int kLayers = 10;
  const double reach = 1.5 * layout.shadow.radius;
  Color faint = layout.shadow.color;
  faint.alpha = 1 - std::pow(1 - faint.alpha, 1.0 / kLayers);

  cairo_save(cairo);
  cairo_translate(cairo, 0, layout.shadow.offsetY);
  setColor(cairo, faint);
  for (int layer = 0; layer < kLayers; ++layer) {
    traceCard(cairo, frame, layout.cornerRadius, std::lerp(-reach, reach, layer / (kLayers - 1.0)));
    cairo_fill(cairo);
  }
  cairo_restore(cairo);
}

}  // namespace

void traceCard(cairo_t* cairo, const GdkRectangle& frame, double cornerRadius, double spread) {
  constexpr double kQuarter = std::numbers::pi / 2;
  const double largest = std::min(frame.width, frame.height) / 2.0;
  const double radius = std::fmax(0, std::fmin(cornerRadius, largest) + spread);
  const double inset = radius - spread;
  const double left = frame.x + inset, right = frame.x + frame.width - inset;
  const double top = frame.y + inset, bottom = frame.y + frame.height - inset;

  cairo_new_sub_path(cairo);
  cairo_arc(cairo, right, bottom, radius, 0, kQuarter);
  cairo_arc(cairo, left, bottom, radius, kQuarter, 2 * kQuarter);
  cairo_arc(cairo, left, top, radius, 2 * kQuarter, 3 * kQuarter);
  cairo_arc(cairo, right, top, radius, 3 * kQuarter, 4 * kQuarter);
  cairo_close_path(cairo);
}

void drawCard(cairo_t* cairo, const GdkRectangle& frame, const DialogLayout& layout) {
  drawShadow(cairo, frame, layout);
  setColor(cairo, layout.cardColor);
  traceCard(cairo, frame, layout.cornerRadius);
  cairo_fill(cairo);
}

}  // namespace quorrin
