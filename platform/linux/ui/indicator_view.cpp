#include "platform/linux/ui/indicator_view.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace quorrin {
namespace {

constexpr double kFullTurn = 2 * std::numbers::pi;

double phase(Duration elapsed, Duration period) {
  return period > Duration::zero() ? progress(elapsed % period, period) : 0;
}

double interpolate(const std::vector<double>& keyFrames, double phase) {
  if (keyFrames.empty()) return 1;
  const std::size_t last = keyFrames.size() - 1;
  const double position = phase * static_cast<double>(last);
  const auto before = static_cast<std::size_t>(position);
  return std::lerp(keyFrames[before], keyFrames[std::min(before + 1, last)], position - std::floor(position));
}

void drawRing(cairo_t* cairo, const Indicator& indicator, const QuorrinLoadingRingView& ring,
              Duration elapsed) {
  const double turn = kFullTurn * phase(elapsed, ring.period);
  const double centre = indicator.size / 2;
  setColor(cairo, indicator.color);
  cairo_set_line_width(cairo, ring.lineWidth);
  cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);
  cairo_arc(cairo, centre, centre, ring.radius, ring.startAngle + turn, ring.endAngle + turn);
  cairo_stroke(cairo);
}

void drawDots(cairo_t* cairo, const Indicator& indicator, const QuorrinLoadingDotsView& dots,
              std::optional<Duration> elapsed) {
  for (const auto& dot : dots.dots) {
    Color color = indicator.color;
    if (elapsed) color.alpha *= interpolate(dot.opacities, phase(*elapsed, dots.period));
    const double radius = dot.diameter / 2;
    setColor(cairo, color);
    cairo_arc(cairo, dot.x + radius, dot.y + radius, radius, 0, kFullTurn);
    cairo_fill(cairo);
  }
}

GtkWidget* widgetFor(const Indicator& indicator) {
  return std::holds_alternative<Indicator::Spinner>(indicator.shape)
             ? gtk_spinner_new()
             : gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
}

}  // namespace

IndicatorView::IndicatorView(Indicator indicator)
    : indicator_(std::move(indicator)), widget_(ownWidget(widgetFor(indicator_))), animation_(widget()) {
  AtkObject* const accessible = gtk_widget_get_accessible(widget());
  atk_object_set_role(accessible, ATK_ROLE_ANIMATION);
  atk_object_set_name(accessible, indicator_.label.c_str());

  connections_.add(widget(), "draw", [this](cairo_t* cairo) {
    draw(cairo);
    return false;
  });
}

void IndicatorView::show(bool animated, Duration fade) {
  if (GTK_IS_SPINNER(widget())) styleSpinner(animated);
  animation_.start([this, animated, fade](Duration elapsed) {
    if (animated) elapsed_ = elapsed;
    gtk_widget_set_opacity(widget(), progress(elapsed, fade));
    gtk_widget_queue_draw(widget());
    return animated || elapsed < fade;
  });
  gtk_widget_show(widget());
  g_signal_emit_by_name(gtk_widget_get_accessible(widget()), "announcement", indicator_.label.c_str());
}

void IndicatorView::hide() {
  animation_.stop();
  gtk_widget_hide(widget());
}

/// Themes show a spinner only while it is active, so one that stands still is active without its animation.
void IndicatorView::styleSpinner(bool animated) {
  const GdkRGBA color = toGdk(indicator_.color);
  const OwnedText colorText(gdk_rgba_to_string(&color));
  const auto css = std::string("* { color: ") + colorText.get() + (animated ? "; }" : "; animation: none; }");

  const OwnedObject<GtkCssProvider> style(gtk_css_provider_new());
  gtk_css_provider_load_from_data(style.get(), css.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget()), GTK_STYLE_PROVIDER(style.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_spinner_start(GTK_SPINNER(widget()));
}

void IndicatorView::draw(cairo_t* cairo) const {
  if (const auto* ring = std::get_if<QuorrinLoadingRingView>(&indicator_.shape)) {
    drawRing(cairo, indicator_, *ring, elapsed_.value_or(Duration::zero()));
  } else if (const auto* dots = std::get_if<QuorrinLoadingDotsView>(&indicator_.shape)) {
    drawDots(cairo, indicator_, *dots, elapsed_);
  }
}

}  // namespace quorrin
