#include "platform/linux/ui/placement.h"

#include <algorithm>
#include <cmath>

#include "platform/linux/owned.h"

namespace quorrin {
namespace {

/// Room for the shadow of a card that overhangs.
constexpr int kShadowRoom = 16;

/// One direction of a rectangle.
struct Span {
  int start;
  int length;

  int end() const { return start + length; }
};

struct Spans {
  Span window;
  Span card;
};

Spans placeAlong(double wanted, Span mask, Span workArea) {
  const int limit = std::max({mask.length, workArea.length, 1});
  const int length = wanted >= 1 ? static_cast<int>(std::lround(std::min<double>(wanted, limit))) : 1;
  const int centred = mask.start + (mask.length - length) / 2;
  if (length <= mask.length) return {mask, {centred, length}};

  const Span card{std::clamp(centred, workArea.start, workArea.end() - length), length};
  const int start = std::min(mask.start, std::max(card.start - kShadowRoom, workArea.start));
  const int end = std::max(mask.end(), std::min(card.end() + kShadowRoom, workArea.end()));
  return {{start, end - start}, card};
}

GdkRectangle rectangle(Span across, Span down) {
  return {across.start, down.start, across.length, down.length};
}

GtkBorder shadowOf(GdkWindow* window) {
  constexpr int kSides = 4;
  guchar* data = nullptr;
  int size = 0;
  gdk_property_get(window, gdk_atom_intern_static_string("_GTK_FRAME_EXTENTS"),
                   gdk_atom_intern_static_string("CARDINAL"), 0, kSides * sizeof(guint32), FALSE, nullptr,
                   nullptr, &size, &data);
  const Owned<long, g_free> pixels(reinterpret_cast<long*>(data));
  if (size != kSides * sizeof(long)) return {};
  const auto side = [&](int index) {
    return static_cast<gint16>(pixels.get()[index] / gdk_window_get_scale_factor(window));
  };
  return {.left = side(0), .right = side(1), .top = side(2), .bottom = side(3)};
}

GdkMonitor* monitorUnderPointer(GdkDisplay* display) {
  GdkPoint pointer{};
  if (GdkSeat* const seat = gdk_display_get_default_seat(display); seat && gdk_seat_get_pointer(seat)) {
    gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &pointer.x, &pointer.y);
  }
  return gdk_display_get_monitor_at_point(display, pointer.x, pointer.y);
}

}  // namespace

Placement place(Size card, const GdkRectangle& mask, const GdkRectangle& workArea) {
  const auto across = placeAlong(card.width, {mask.x, mask.width}, {workArea.x, workArea.width});
  const auto down = placeAlong(card.height, {mask.y, mask.height}, {workArea.y, workArea.height});
  return {mask, rectangle(across.window, down.window), rectangle(across.card, down.card)};
}

GdkRectangle visibleFrameOf(GtkWindow* window) {
  GdkWindow* const surface = gtk_widget_get_window(GTK_WIDGET(window));
  const GtkBorder shadow = shadowOf(surface);
  GdkRectangle frame{.width = gdk_window_get_width(surface) - shadow.left - shadow.right,
                     .height = gdk_window_get_height(surface) - shadow.top - shadow.bottom};
  gdk_window_get_root_coords(surface, shadow.left, shadow.top, &frame.x, &frame.y);
  return frame;
}

GdkRectangle visibleFrameOnSurface(GtkWindow* window) {
  // The window's size leaves out its title bar and the shadow around it, whether it has content or not.
  int width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  GtkWidget* const titleBar = shownTitleBar(window);
  GtkWidget* const content = gtk_bin_get_child(GTK_BIN(window));
  GtkWidget* const top = titleBar ? titleBar : content && gtk_widget_get_visible(content) ? content : nullptr;
  // What the window gave it, before its margins and alignment took their share.
  GdkRectangle topmost{};
  if (top) gtk_widget_get_allocated_size(top, &topmost, nullptr);
  return {topmost.x, topmost.y, width, height + (titleBar ? topmost.height : 0)};
}

GtkWidget* shownTitleBar(GtkWindow* window) {
  GtkWidget* found = nullptr;
  gtk_container_forall(
      GTK_CONTAINER(window),
      [](GtkWidget* child, gpointer titleBar) {
        if (gtk_style_context_has_class(gtk_widget_get_style_context(child), "titlebar") &&
            gtk_widget_get_visible(child) && gtk_widget_get_child_visible(child)) {
          *static_cast<GtkWidget**>(titleBar) = child;
        }
      },
      &found);
  return found;
}

GdkRectangle centredOn(const GdkRectangle& frame, const GdkRectangle& area) {
  return {frame.x + (frame.width - area.width) / 2, frame.y + (frame.height - area.height) / 2, area.width,
          area.height};
}

GdkRectangle workAreaAround(GtkWindow* window) {
  GdkDisplay* const display = gdk_display_get_default();
  GdkMonitor* const monitor =
      window ? gdk_display_get_monitor_at_window(display, gtk_widget_get_window(GTK_WIDGET(window)))
             : monitorUnderPointer(display);
  GdkRectangle area{};
  if (monitor) gdk_monitor_get_workarea(monitor, &area);
  return area;
}

}  // namespace quorrin
