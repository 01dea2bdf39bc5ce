#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "platform/indicator.h"
#include "platform/linux/owned.h"
#include "platform/time.h"

namespace quorrin {

void destroyWidget(GtkWidget* widget);

/// A widget that is destroyed with its owner, and stays valid until then whoever else destroys it.
using OwnedWidget = Owned<GtkWidget, destroyWidget>;
OwnedWidget ownWidget(gpointer newWidget);

using OwnedSurface = Owned<cairo_surface_t, cairo_surface_destroy>;
using OwnedCairo = Owned<cairo_t, cairo_destroy>;

inline GdkRGBA toGdk(const Color& color) { return {color.red, color.green, color.blue, color.alpha}; }
void setColor(cairo_t* cairo, const Color& color);

/// Takes a step in every frame of a widget that is on screen.
class Animation {
 public:
  /// Is given the time since the start, and says whether to go on.
  using Step = std::function<bool(Duration)>;

  /// `widget` must outlive it.
  explicit Animation(GtkWidget* widget) : widget_(widget) {}
  Animation(const Animation&) = delete;
  Animation& operator=(const Animation&) = delete;
  ~Animation() { stop(); }

  /// Takes the first step at once, and replaces whatever was running.
  void start(Step step);
  void stop();

 private:
  GtkWidget* widget_;
  Step step_;
  Instant start_;
  guint callback_ = 0;
};

/// How far along something that takes `whole` is, from 0 to 1.
double progress(Duration elapsed, Duration whole);

}  // namespace quorrin
