/*
 * Checks where a card and its window are placed over an app, first as arithmetic on plain
 * rectangles and then against a real window. place() takes the wanted size, the rectangle to mask
 * and the work area, and gives the rectangles of the card and of the window around it. Where only
 * the app's own surface is known, centredOn() supplies a work area about the app. The last test
 * compares visibleFrameOnSurface() with what FramedWindow measures through GTK.
 */
#include "platform/linux/ui/placement.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <tuple>

#include "testing/desktop.h"
#include "testing/main_loop.h"

namespace quorrin {
namespace {

// Turns a rectangle into a type that the test library can compare and print.
std::array<int, 4> numbers(const GdkRectangle& r) { return {r.x, r.y, r.width, r.height}; }

TEST(Placement, ACardOfAnySizeStaysInsideItsWindowAndOnTheMonitor) {
  constexpr GdkRectangle kWorkArea{0, 30, 1000, 700};
  constexpr GdkRectangle kApp{100, 100, 600, 400};
  // In "fits" the card is centred on the mask: 100 + (600 - 300) / 2 = 250. In "overhangs" it
  // starts at 400 + (200 - 300) / 2 = 350, and the window adds 16 on each side, from 334 and 332
  // wide. In the corner, centring would give -50, so the card moves to 0 and the margin is cut at
  // the work area's edges. A negative size or NaN becomes 1.
  const struct {
    const char* name;
    Size size;
    GdkRectangle mask, card, window;
  } cases[] = {
      {"fits", {300, 200}, kApp, {250, 200, 300, 200}, kApp},
      {"overhangs", {300, 200}, {400, 300, 200, 100}, {350, 250, 300, 200}, {334, 234, 332, 232}},
      {"overhangs in a corner", {300, 200}, {0, 30, 200, 100}, {0, 30, 300, 200}, {0, 30, 316, 216}},
      {"huge", {1e300, INFINITY}, kApp, kWorkArea, kWorkArea},
      {"nonsense", {-5, NAN}, kApp, {399, 299, 1, 1}, kApp},
      {"wider than the monitor", {5000, 200}, {0, 100, 2000, 400}, {0, 200, 2000, 200}, {0, 100, 2000, 400}},
  };
  for (const auto& c : cases) {
    const Placement placement = place(c.size, c.mask, kWorkArea);
    EXPECT_EQ(numbers(placement.card), numbers(c.card)) << c.name;
    EXPECT_EQ(numbers(placement.window), numbers(c.window)) << c.name;
  }
}

// Relative to a window's own surface, as where nobody tells where that window is on its monitor.
TEST(Placement, OnASurfaceACardOverhangsAboutTheWindowsCentreAndGrowsNoLargerThanTheMonitor) {
  constexpr GdkRectangle kMonitor{0, 0, 1280, 800};
  constexpr GdkRectangle kSmallApp{26, 23, 200, 100};
  const struct {
    const char* name;
    Size size;
    GdkRectangle card, window;
  } cases[] = {
      {"overhangs", {300, 200}, {-24, -27, 300, 200}, {-40, -43, 332, 232}},
      {"huge", {1e9, 1e9}, {-514, -327, 1280, 800}, {-514, -327, 1280, 800}},
  };
  // The monitor's size is centred on the app: 26 + (200 - 1280) / 2 = -514 and 23 + (100 - 800) /
  // 2 = -327. Negative coordinates are right here, as they count from the app's surface.
  const GdkRectangle workArea = centredOn(kSmallApp, kMonitor);
  EXPECT_EQ(numbers(workArea), (std::array{-514, -327, 1280, 800}));
  for (const auto& c : cases) {
    const Placement placement = place(c.size, kSmallApp, workArea);
    EXPECT_EQ(numbers(placement.card), numbers(c.card)) << c.name;
    EXPECT_EQ(numbers(placement.window), numbers(c.window)) << c.name;
  }
}

/// A window with a title bar of its own, and content that takes less room than it was given.
class FramedWindow {
 public:
  // The reference taken here keeps the window valid until the destructor has destroyed it and lets
  // that reference go.
  FramedWindow() : window_(GTK_WINDOW(g_object_ref_sink(gtk_window_new(GTK_WINDOW_TOPLEVEL)))) {
    gtk_window_set_titlebar(window_, titleBar_);
    // With margins and start alignment the label fills only part of the room it is given, so a
    // frame taken from the label's own size would come out too small.
    gtk_widget_set_margin_start(content_, 30);
    gtk_widget_set_margin_bottom(content_, 40);
    gtk_widget_set_halign(content_, GTK_ALIGN_START);
    gtk_widget_set_valign(content_, GTK_ALIGN_START);
    gtk_container_add(GTK_CONTAINER(window_), content_);
    gtk_widget_show_all(GTK_WIDGET(window_));
  }
  ~FramedWindow() {
    gtk_widget_destroy(GTK_WIDGET(window_));
    g_object_unref(window_);
  }

  GtkWindow* window() const { return window_; }
  // The window holds the only reference to the label, so this ends the label's life and can be
  // done only once.
  void removeContent() const { gtk_container_remove(GTK_CONTAINER(window_), content_); }

  /// The window's size leaves out whatever it draws around its content, title bar included.
  Size frameSize() const {
    int width = 0, height = 0;
    gtk_window_get_size(window_, &width, &height);
    // An undecorated window keeps its title bar widget but does not show it, and then it adds no
    // height.
    const int title =
        gtk_widget_get_child_visible(titleBar_) ? gtk_widget_get_allocated_height(titleBar_) : 0;
    return {static_cast<double>(width), static_cast<double>(height + title)};
  }

 private:
  GtkWindow* window_;
  GtkWidget* titleBar_ = gtk_header_bar_new();
  GtkWidget* content_ = gtk_label_new("content");
};

TEST(Placement, OnItsSurfaceAWindowsFrameIsWhatItGaveItsContentAndTitleBarWithoutItsShadow) {
  // The display has to run before gtk_init() connects to it, and the window manager and compositor
  // before the window is made.
  auto& display = VirtualDisplay::shared();
  display.startWindowManager();
  display.startCompositor();
  gtk_init(nullptr, nullptr);
  const FramedWindow app;
  // Smaller once undecorated, so that nothing it has left out lies within its frame by chance.
  for (const auto& [decorated, width, height, content] :
       {std::tuple{true, 400, 300, true}, std::tuple{false, 200, 150, true},
        std::tuple{true, 300, 200, false}}) {
    // The content cannot be put back, so the case without it comes last.
    if (!content) app.removeContent();
    gtk_window_set_decorated(app.window(), decorated);
    gtk_window_resize(app.window(), width, height);
    const auto frame = [&] { return visibleFrameOnSurface(app.window()); };
    const auto isFrame = [&] {
      // There is no surface until the window is realized. The width is compared as well because a
      // resize takes effect later, and the old frame would otherwise match the old size and pass.
      // The frame must also lie wholly within the surface.
      GdkWindow* const surface = gtk_widget_get_window(GTK_WIDGET(app.window()));
      const GdkRectangle shown = frame();
      int shownWidth = 0;
      gtk_window_get_size(app.window(), &shownWidth, nullptr);
      return surface && gdk_window_is_visible(surface) && shownWidth == width && shown.x >= 0 &&
             shown.y >= 0 && shown.x + shown.width <= gdk_window_get_width(surface) &&
             shown.y + shown.height <= gdk_window_get_height(surface) &&
             Size{static_cast<double>(shown.width), static_cast<double>(shown.height)} == app.frameSize();
    };
    EXPECT_TRUE(runMainLoopUntil(isFrame, std::chrono::seconds(10)))
        << "decorated " << decorated << ", content " << content << ": "
        << testing::PrintToString(numbers(frame())) << " for " << app.frameSize().width << "x"
        << app.frameSize().height;
  }
}

}  // namespace
}  // namespace quorrin
