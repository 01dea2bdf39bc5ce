#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "platform/linux/ui/connections.h"
#include "platform/linux/ui/widgets.h"
#include "platform/ui.h"

namespace quorrin {

/// A loading indicator as a widget, hidden at first.
class IndicatorView {
 public:
  explicit IndicatorView(Indicator indicator);

  GtkWidget* widget() const { return widget_.get(); }
  Size size() const { return {indicator_.size, indicator_.size}; }

  void show(bool animated, Duration fade);
  void hide();

 private:
  void styleSpinner(bool animated);
  void draw(cairo_t* cairo) const;

  Indicator indicator_;
  OwnedWidget widget_;
  /// For how long it has been moving; none while it stands still.
  std::optional<Duration> elapsed_;
  Animation animation_;
  Connections connections_;
};

}  // namespace quorrin
