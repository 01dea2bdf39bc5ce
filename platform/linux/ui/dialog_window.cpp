#include "platform/linux/ui/dialog_window.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/linux/ui/card_shape.h"
#include "platform/linux/ui/touches.h"
#include "platform/linux/ui/window_stacking.h"

namespace quorrin {
namespace {

double easeInOut(double progress) { return progress * progress * (3 - 2 * progress); }

Size sizeOf(const GdkRectangle& frame) {
  return {static_cast<double>(frame.width), static_cast<double>(frame.height)};
}

/// Tells a window that it has the keyboard, or has lost it, as the compositor would tell a window of its own.
void sendFocusChange(GtkWidget* window, bool in) {
  const Owned<GdkEvent, gdk_event_free> change(gdk_event_new(GDK_FOCUS_CHANGE));
  change->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
  change->focus_change.send_event = TRUE;
  change->focus_change.in = in ? TRUE : FALSE;
  gtk_widget_send_focus_change(window, change.get());
}

/// Dims a title bar in its own shape, which its theme and state decide. GTK paints one in layers that each
/// smooth the same rounded corners, which makes their rim more opaque than a single curve along it would be:
/// a curve of the same radius left a pixel wide arc of it brighter than the dimmed rest.
void dimTitleBar(cairo_t* cairo, GtkWidget* titleBar, const GdkRectangle& frame) {
  cairo_save(cairo);
  cairo_rectangle(cairo, frame.x, frame.y, frame.width, frame.height);
  cairo_clip(cairo);
  cairo_translate(cairo, frame.x, frame.y);
  cairo_push_group_with_content(cairo, CAIRO_CONTENT_ALPHA);
  gtk_widget_draw(titleBar, cairo);
  const Owned<cairo_pattern_t, cairo_pattern_destroy> shape(cairo_pop_group(cairo));
  cairo_mask(cairo, shape.get());
  cairo_restore(cairo);
}

bool isWithin(const GdkRectangle& frame, const GdkEvent* event) {
  double x = 0, y = 0;
  gdk_event_get_coords(event, &x, &y);
  return x >= frame.x && x < frame.x + frame.width && y >= frame.y && y < frame.y + frame.height;
}

}  // namespace

LinuxDialogWindow::LinuxDialogWindow(GtkWindow* parent, DialogLayout layout, const LinuxWebView* warm,
                                     const std::shared_ptr<DialogEvents>& events)
    : layout_(std::move(layout)),
      events_(events),
      parent_(parent),
      mount_(mountOver(parent)),
      // A window that is not a toplevel, made transient for a mapped one, becomes part of its surface.
      window_(ownWidget(gtk_window_new(mount_ == Mount::attached ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL))),
      webView_(warm, layout_.messageHandlerName, events) {
  setUpWindow();
  setUpLayers();
  watchInput();
  if (parent_) followParent();
  layOut();
  gtk_window_present(window());
}

LinuxDialogWindow::Mount LinuxDialogWindow::mountOver(GtkWindow* parent) {
  switch (windowStacking()) {
    case WindowStacking::placed: return Mount::placed;
    case WindowStacking::attached: return parent ? Mount::attached : Mount::maximized;
    case WindowStacking::unplaceable: return Mount::maximized;
  }
  return Mount::maximized;
}

void LinuxDialogWindow::setUpWindow() {
  gtk_window_set_decorated(window(), FALSE);
  gtk_window_set_type_hint(window(), GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_modal(window(), TRUE);
  gtk_window_set_transient_for(window(), parent_);
  if (mount_ == Mount::attached) {
    // GTK ignores a request to close a window while another in its group holds a grab, as a modal one does.
    const OwnedObject<GtkWindowGroup> apart(gtk_window_group_new());
    gtk_window_group_add_window(apart.get(), window());
  }
  gtk_window_set_skip_taskbar_hint(window(), parent_ != nullptr);
  gtk_window_set_keep_above(window(), parent_ == nullptr);
  gtk_widget_set_app_paintable(window_.get(), TRUE);
  atk_object_set_role(gtk_widget_get_accessible(window_.get()), ATK_ROLE_DIALOG);

  GdkScreen* const screen = gtk_window_get_screen(window());
  if (gdk_screen_is_composited(screen) && gdk_screen_get_rgba_visual(screen)) {
    gtk_widget_set_visual(window_.get(), gdk_screen_get_rgba_visual(screen));
  } else {
    backdrop_.emplace(parent_, mask_.get());
  }

  if (mount_ == Mount::maximized) {
    // The size that it keeps where the compositor does not maximise it.
    const GdkRectangle workArea = workAreaAround(nullptr);
    maximizedFrame_ = {0, 0, std::max(workArea.width, 1), std::max(workArea.height, 1)};
    gtk_window_set_default_size(window(), maximizedFrame_.width, maximizedFrame_.height);
    gtk_window_maximize(window());
    connections_.add(window(), "configure-event", [this](GdkEventConfigure* configure) {
      maximizedFrame_ = {0, 0, configure->width, configure->height};
      layOut();
      return false;
    });
  }

  connections_.add(window(), "map-event", [this, appeared = false]() mutable {
    if (std::exchange(appeared, true)) return false;
    if (mount_ == Mount::attached) {
      shareParentsKeyboard();
    } else {
      // Without a window manager, nobody else gives the window the keyboard.
      gtk_window_present(window());
    }
    events_.send(&DialogEvents::didAppear);
    return false;
  });
  connections_.add(window(), "delete-event", [this] {
    events_.send(&DialogEvents::didRequestClose);
    return true;
  });
  // An app may destroy every window it finds.
  connections_.add(window(), "destroy", [this] { events_.send(&DialogEvents::didRequestClose); });
}

void LinuxDialogWindow::setUpLayers() {
  GtkOverlay* const overlay = GTK_OVERLAY(overlay_.get());
  gtk_container_add(GTK_CONTAINER(window()), overlay_.get());
  gtk_container_add(GTK_CONTAINER(overlay), mask_.get());
  gtk_overlay_add_overlay(overlay, card_.get());
  gtk_box_pack_start(GTK_BOX(card_.get()), webView_.widget(), TRUE, TRUE, 0);
  // The same to the eye as a clear background, which WebKit draws black and never wipes.
  const GdkRGBA beneathPage = toGdk(layout_.cardColor);
  webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(webView_.widget()), &beneathPage);
  gtk_widget_set_can_focus(webView_.widget(), FALSE);
  // The card too: WebKit slows the timers of a view that is not mapped, and stops its animation frames.
  gtk_widget_show_all(overlay_.get());

  if (layout_.indicator) {
    GtkWidget* const indicator = indicator_.emplace(*layout_.indicator).widget();
    gtk_overlay_add_overlay(overlay, indicator);
    gtk_overlay_set_overlay_pass_through(overlay, indicator, TRUE);
  }

  connections_.add(overlay, "get-child-position", [this](GtkWidget* layer, GdkRectangle* frame) {
    *frame = frameOfLayer(layer);
    return true;
  });
  connections_.add(mask_.get(), "draw", [this](cairo_t* cairo) {
    drawMask(cairo);
    return true;
  });
  connections_.add(card_.get(), "draw", [this](cairo_t* cairo) {
    if (revealed_) drawPage(cairo);
    return true;
  });
}

void LinuxDialogWindow::watchInput() {
  gtk_widget_add_events(
      mask_.get(), GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_BUTTON_MOTION_MASK | GDK_TOUCH_MASK);
  connections_.add(mask_.get(), "event", [this](GdkEvent* event) {
    noteTouch(event);
    noteMaskTap(event);
    return false;
  });
  connections_.add(webView_.widget(), "event", [this](GdkEvent* event) {
    noteTouch(event);
    // Nobody can mean to operate a page that is not to be seen.
    const bool isPointing = gdk_event_get_coords(event, nullptr, nullptr) && event->type != GDK_CONFIGURE;
    return isPointing && !revealed_;
  });
}

void LinuxDialogWindow::followParent() {
  // A window that is destroyed is hidden first.
  connections_.add(parent_, "hide", [this] {
    parent_ = nullptr;
    events_.send(&DialogEvents::didRequestClose);
  });
  if (mount_ != Mount::attached) {
    connections_.add(parent_, "configure-event", [this] {
      layOut();
      return false;
    });
    return;
  }

  // The compositor moves the window with the app's, but a new size is known only once the app's children
  // have been given theirs.
  connections_.add(
      parent_, "size-allocate", [this] { layOut(); }, G_CONNECT_AFTER);
  connections_.add(parent_, "notify::is-active", [this] { shareParentsKeyboard(); });
  // Before any handler of the app's own, and before its shortcuts.
  connections_.add(parent_, "event", [this](GdkEvent* event) {
    if (event->type != GDK_KEY_PRESS && event->type != GDK_KEY_RELEASE) return false;
    gtk_widget_event(window_.get(), event);
    return true;
  });
  // The compositor can ask only the app's window to close, as the dialog has no window of its own there.
  connections_.add(parent_, "delete-event", [this] {
    events_.send(&DialogEvents::didRequestClose);
    return true;
  });
}

/// Part of the app's surface, the window gets the keys that the compositor sends to the app's window, and
/// has the keyboard whenever that has.
void LinuxDialogWindow::shareParentsKeyboard() {
  if (gtk_widget_get_realized(window_.get())) {
    sendFocusChange(window_.get(), parent_ && gtk_window_is_active(parent_));
  }
}

/// Shown at once, the card would show its empty background, or the page as it was: WebKit draws a page a
/// frame or more after it changes.
void LinuxDialogWindow::revealCard() {
  webView_.whenDrawn(layout_.firstDrawingLimit, [this] { showCard(); });
}

void LinuxDialogWindow::showCard() {
  revealed_ = true;
  gtk_widget_set_can_focus(webView_.widget(), TRUE);
  gtk_widget_grab_focus(webView_.widget());
  gtk_widget_queue_draw(overlay_.get());
}

void LinuxDialogWindow::resizeCard(Size size, Duration animation) {
  const Size from = sizeOf(placement_.card);
  const Size to = sizeOf(place(size, placement_.mask, surroundings().workArea).card);
  resizing_.start([=, this](Duration elapsed) {
    const double along = easeInOut(progress(elapsed, animation));
    const Size between{std::lerp(from.width, to.width, along), std::lerp(from.height, to.height, along)};
    layout_.cardSize = along < 1 ? between : size;
    layOut();
    return along < 1;
  });
}

void LinuxDialogWindow::setLoadingViewVisible(bool visible) {
  atk_object_notify_state_change(gtk_widget_get_accessible(card_.get()), ATK_STATE_BUSY, visible);
}

void LinuxDialogWindow::showIndicator(bool animated, Duration fade) {
  if (indicator_) indicator_->show(animated, fade);
}

void LinuxDialogWindow::hideIndicator() {
  if (indicator_) indicator_->hide();
}

LinuxDialogWindow::Surroundings LinuxDialogWindow::surroundings() const {
  switch (mount_) {
    case Mount::placed: {
      const GdkRectangle workArea = workAreaAround(parent_);
      return {parent_ ? visibleFrameOf(parent_) : workArea, workArea};
    }
    case Mount::attached: {
      // Nobody tells where the app's window is on its monitor.
      if (!parent_) return {placement_.mask, placement_.window};
      const GdkRectangle frame = visibleFrameOnSurface(parent_);
      return {frame, centredOn(frame, workAreaAround(parent_))};
    }
    case Mount::maximized: return {maximizedFrame_, maximizedFrame_};
  }
  return {};
}

void LinuxDialogWindow::layOut() {
  const auto [mask, workArea] = surroundings();
  placement_ = place(layout_.cardSize, mask, workArea);

  // A maximised window's size is the compositor's, and its place too.
  if (mount_ != Mount::maximized) {
    const auto& [x, y, width, height] = placement_.window;
    gtk_window_move(window(), x, y);
    gtk_window_resize(window(), std::max(width, 1), std::max(height, 1));
  }
  gtk_widget_queue_resize(overlay_.get());
}

GdkRectangle LinuxDialogWindow::inWindow(GdkRectangle onScreen) const {
  onScreen.x -= placement_.window.x;
  onScreen.y -= placement_.window.y;
  return onScreen;
}

GdkRectangle LinuxDialogWindow::frameOfLayer(GtkWidget* layer) const {
  if (layer == card_.get()) return inWindow(placement_.card);
  return inWindow(place(indicator_->size(), placement_.mask, placement_.window).card);
}

void LinuxDialogWindow::drawMask(cairo_t* cairo) const {
  cairo_translate(cairo, -placement_.window.x, -placement_.window.y);
  if (backdrop_) backdrop_->draw(cairo);
  setColor(cairo, layout_.maskColor);
  // Maximised, the dialog covers the work area and not the app's window.
  GtkWidget* const titleBar = parent_ && mount_ != Mount::maximized ? shownTitleBar(parent_) : nullptr;
  const auto& [x, y, width, height] = placement_.mask;
  const int titleBarHeight = titleBar ? std::min(gtk_widget_get_allocated_height(titleBar), height) : 0;
  cairo_rectangle(cairo, x, y + titleBarHeight, width, height - titleBarHeight);
  cairo_fill(cairo);
  if (titleBar) dimTitleBar(cairo, titleBar, {x, y, width, titleBarHeight});
  if (revealed_) drawCard(cairo, placement_.card, layout_);
}

void LinuxDialogWindow::drawPage(cairo_t* cairo) const {
  traceCard(cairo, {0, 0, placement_.card.width, placement_.card.height}, layout_.cornerRadius);
  cairo_clip(cairo);
  gtk_container_propagate_draw(GTK_CONTAINER(card_.get()), webView_.widget(), cairo);
}

void LinuxDialogWindow::noteTouch(const GdkEvent* event) {
  if (const auto touch = touchOf(event)) events_.send(&DialogEvents::didTouch, *touch);
}

void LinuxDialogWindow::noteMaskTap(const GdkEvent* event) {
  guint button = GDK_BUTTON_PRIMARY;
  gdk_event_get_button(event, &button);
  if (event->type == GDK_BUTTON_PRESS || event->type == GDK_TOUCH_BEGIN) {
    pressedOnMask_ = button == GDK_BUTTON_PRIMARY;
  } else if (event->type == GDK_BUTTON_RELEASE || event->type == GDK_TOUCH_END) {
    const bool onMask =
        isWithin(inWindow(placement_.window), event) && !isWithin(inWindow(placement_.card), event);
    if (std::exchange(pressedOnMask_, false) && onMask) events_.send(&DialogEvents::didTapMask);
  }
}

}  // namespace quorrin
