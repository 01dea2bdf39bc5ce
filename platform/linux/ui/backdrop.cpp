#include "platform/linux/ui/backdrop.h"

namespace quorrin {
namespace {

OwnedSurface surfaceLike(GdkWindow* window, cairo_content_t content) {
  return OwnedSurface(gdk_window_create_similar_surface(window, content, gdk_window_get_width(window),
                                                        gdk_window_get_height(window)));
}

OwnedSurface pictureOfScreen() {
  GdkWindow* const root = gdk_get_default_root_window();
  auto picture = surfaceLike(root, CAIRO_CONTENT_COLOR);
  const OwnedCairo cairo(cairo_create(picture.get()));
  gdk_cairo_set_source_window(cairo.get(), root, 0, 0);
  cairo_paint(cairo.get());
  return picture;
}

}  // namespace

Backdrop::Backdrop(GtkWindow* parent, GtkWidget* canvas)
    : parent_(GTK_WIDGET(parent)), canvas_(canvas), screen_(pictureOfScreen()) {
  if (!parent_) return;
  connections_.add(
      parent_, "draw",
      [this](cairo_t* drawn) {
        copyParent(drawn);
        return false;
      },
      G_CONNECT_AFTER);
  gtk_widget_queue_draw(parent_);
}

void Backdrop::draw(cairo_t* cairo) const {
  cairo_set_source_surface(cairo, screen_.get(), 0, 0);
  cairo_paint(cairo);
  if (!parentPicture_ || !gtk_widget_get_mapped(parent_)) return;

  GdkPoint origin{};
  gdk_window_get_origin(gtk_widget_get_window(parent_), &origin.x, &origin.y);
  cairo_set_source_surface(cairo, parentPicture_.get(), origin.x, origin.y);
  cairo_paint(cairo);
}

/// A covered window has no pixels on the screen, so they are taken from the buffer it has just drawn in.
void Backdrop::copyParent(cairo_t* drawn) {
  GdkWindow* const window = gtk_widget_get_window(parent_);
  GdkDrawingContext* const frame = gdk_cairo_get_drawing_context(drawn);
  if (!frame || gdk_drawing_context_get_window(frame) != window) return;

  const GdkRectangle bounds{0, 0, gdk_window_get_width(window), gdk_window_get_height(window)};
  if (!gdk_rectangle_equal(&bounds, &parentBounds_)) {
    parentBounds_ = bounds;
    parentPicture_ = surfaceLike(window, CAIRO_CONTENT_COLOR_ALPHA);
    gtk_widget_queue_draw(parent_);
  }

  const Owned<cairo_region_t, cairo_region_destroy> changed(gdk_drawing_context_get_clip(frame));
  const OwnedCairo cairo(cairo_create(parentPicture_.get()));
  cairo_set_source_surface(cairo.get(), cairo_get_target(drawn), 0, 0);
  gdk_cairo_region(cairo.get(), changed.get());
  cairo_fill(cairo.get());
  gtk_widget_queue_draw(canvas_);
}

}  // namespace quorrin
