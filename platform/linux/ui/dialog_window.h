#pragma once

#include <gtk/gtk.h>

#include <optional>

#include "platform/linux/ui/backdrop.h"
#include "platform/linux/ui/connections.h"
#include "platform/linux/ui/event_sender.h"
#include "platform/linux/ui/indicator_view.h"
#include "platform/linux/ui/placement.h"
#include "platform/linux/ui/web_view.h"
#include "platform/linux/ui/widgets.h"
#include "platform/ui.h"

namespace quorrin {

/// An undecorated window that lies on the app's. Its overlay holds, from the bottom up: the mask, which also
/// draws the empty card; the card, which clips the web view; the indicator.
class LinuxDialogWindow final : public DialogWindow {
 public:
  /// Covers `parent`, a mapped window, or the screen when that is null.
  LinuxDialogWindow(GtkWindow* parent, DialogLayout layout, const LinuxWebView* warm,
                    const std::weak_ptr<DialogEvents>& events);

  WebView& webView() override { return webView_; }
  void revealCard() override;
  void resizeCard(Size size, Duration animation) override;
  void setLoadingViewVisible(bool visible) override;
  void showIndicator(bool animated, Duration fade) override;
  void hideIndicator() override;

 private:
  GtkWindow* window() const { return GTK_WINDOW(window_.get()); }

  void setUpWindow();
  void setUpLayers();
  void watchInput();
  void followParent();

  void layOut();
  GdkRectangle inWindow(GdkRectangle onScreen) const;
  GdkRectangle frameOfLayer(GtkWidget* layer) const;
  void drawMask(cairo_t* cairo) const;
  void drawPage(cairo_t* cairo) const;

  void noteTouch(const GdkEvent* event);
  void noteMaskTap(const GdkEvent* event);

  DialogLayout layout_;
  EventSender events_;
  /// Null from when it is hidden.
  GtkWindow* parent_;
  Placement placement_;
  bool revealed_ = false;
  bool pressedOnMask_ = false;

  OwnedWidget window_ = ownWidget(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  OwnedWidget overlay_ = ownWidget(gtk_overlay_new());
  OwnedWidget mask_ = ownWidget(gtk_drawing_area_new());
  OwnedWidget card_ = ownWidget(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  LinuxWebView webView_;
  std::optional<IndicatorView> indicator_;
  std::optional<Backdrop> backdrop_;
  Animation resizing_{window_.get()};
  Connections connections_;
};

}  // namespace quorrin
