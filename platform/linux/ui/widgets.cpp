/*
 * Ties widgets to their owners and drives an animation from a widget's frame clock, where GTK's
 * end notice keeps the stored callback id current.
 */
#include "platform/linux/ui/widgets.h"

#include <utility>

#include "platform/runtime.h"

namespace quorrin {

void destroyWidget(GtkWidget* widget) {
  gtk_widget_destroy(widget);
  // Gives up the reference that `ownWidget` took, which kept the widget's memory valid after its
  // destruction.
  g_object_unref(widget);
}

OwnedWidget ownWidget(gpointer newWidget) { return OwnedWidget(GTK_WIDGET(g_object_ref_sink(newWidget))); }

void setColor(cairo_t* cairo, const Color& color) {
  cairo_set_source_rgba(cairo, color.red, color.green, color.blue, color.alpha);
}

void Animation::start(Step step) {
  stop();
  step_ = std::move(step);
  start_ = systemRuntime().now();
  if (!step_(Duration::zero())) return;

  const auto onFrame = [](GtkWidget*, GdkFrameClock*, gpointer data) -> gboolean {
    const auto& self = *static_cast<Animation*>(data);
    return self.step_(systemRuntime().now() - self.start_);
  };
  // Runs however the callback ends, by a false step or by `stop`, so `stop` finds 0 rather than a
  // stale id.
  const auto onEnd = [](gpointer data) { static_cast<Animation*>(data)->callback_ = 0; };
  callback_ = gtk_widget_add_tick_callback(widget_, onFrame, this, onEnd);
}

void Animation::stop() {
  if (callback_ != 0) gtk_widget_remove_tick_callback(widget_, callback_);
}

double progress(Duration elapsed, Duration whole) {
  // 50 ms of 200 ms gives 0.25; when both are zero the result is 1, with no division.
  return elapsed < whole ? std::chrono::duration<double>(elapsed) / whole : 1;
}

}  // namespace quorrin
