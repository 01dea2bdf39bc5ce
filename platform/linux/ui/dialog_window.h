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
  /// Covers `parent`, a mapped window, or the screen's work area when that is null or when the display can
  /// put nothing over it.
  LinuxDialogWindow(GtkWindow* parent, DialogLayout layout, const LinuxWebView* warm,
                    const std::shared_ptr<DialogEvents>& events);

  WebView& webView() override { return webView_; }
  void revealCard() override;
  void resizeCard(Size size, Duration animation) override;
  void setLoadingViewVisible(bool visible) override;
  void showIndicator(bool animated, Duration fade) override;
  void hideIndicator() override;

 private:
  /// How the window comes to lie over the app's.
  enum class Mount {
    /// A window of its own, moved to where the app's window is on the screen, or to the work area.
    placed,
    /// Part of the app window's surface, moved relative to it: it moves, hides and stacks with that.
    attached,
    /// A window of its own, maximised, which the compositor puts over its work area.
    maximized,
  };

  /// In the coordinates that the window is moved in.
  struct Surroundings {
    GdkRectangle mask;
    GdkRectangle workArea;
  };

  static Mount mountOver(GtkWindow* parent);

  GtkWindow* window() const { return GTK_WINDOW(window_.get()); }

  void setUpWindow();
  void setUpLayers();
  void watchInput();
  void followParent();
  void shareParentsKeyboard();
  void showCard();

  Surroundings surroundings() const;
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
  Mount mount_;
  Placement placement_;
  /// What the compositor gave a maximised window.
  GdkRectangle maximizedFrame_{};
  bool revealed_ = false;
  bool pressedOnMask_ = false;

  OwnedWidget window_;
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
