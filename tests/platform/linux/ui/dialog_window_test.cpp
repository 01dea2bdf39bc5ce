/*
 * Checks what a dialog shows and reports, by reading pixels off a virtual display, sending it
 * pointer and key input and waiting for lines in the log. Most tests put an app window on the
 * display, open a dialog over it and look at points counted from the app's centre, where the card
 * of 300 by 200 reaches 150 to each side and 100 up and down. The usual page is red and posts its
 * keys, presses and sizes, so colours tell what is on screen and the log tells what reached the
 * page. Parameterized suites repeat this on several desktops and at several stages of a dialog's
 * life.
 */
#include <csignal>
#include <functional>
#include <optional>

#include "platform/linux/owned.h"
#include "tests/platform/linux/ui/dialog_fixture.h"

namespace quorrin {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::Not;

constexpr std::uint32_t kRed = 0xff0000;
// Presses are posted in the page's own coordinates, which begin at the card's top left corner: one
// at the centre of a 300 by 200 card gives "press 150,100". `post` comes from the script that
// load() puts in front.
constexpr const char* kRedPage = R"(<body style="background: red"><script>
  onkeydown = (event) => post("key " + event.key);
  onpointerdown = (event) => post(`press ${event.clientX},${event.clientY}`);
  onresize = () => post(`${innerWidth}x${innerHeight}`);
</script>)";

/// Posts once the page has drawn a frame and handed it to the view.
constexpr const char* kPostOnceDrawn = R"(<script>(async () => {
  for (let frame = 0; frame < 2; ++frame) await new Promise(requestAnimationFrame);
  post("drawn");
})()</script>)";

class DialogWindowTest : public DialogFixture {
 protected:
  using DialogFixture::DialogFixture;

  // The card stays hidden until revealCard(), which comes here only after the page has finished
  // loading. A failed assertion leaves this helper alone, and the test that called it goes on.
  void showRedCard(GtkWindow* parent) {
    open(parent);
    load(kRedPage);
    ASSERT_TRUE(hears("finished"));
    dialog->revealCard();
  }

  /// Each colour that `point` shows in turn, until it shows `last`.
  std::vector<std::uint32_t> colorsUntil(VirtualDisplay::Point point, std::uint32_t last) {
    std::vector<std::uint32_t> seen;
    EXPECT_TRUE(runMainLoopUntil([&] {
      const std::uint32_t now = display.pixel(point);
      // Only changes are kept: dimmed, dimmed, red is recorded as dimmed, red. The last colour is
      // recorded before the wait ends, so it is in the list as well.
      if (seen.empty() || seen.back() != now) seen.push_back(now);
      return now == last;
    }));
    return seen;
  }
};

struct Desktop {
  const char* name;
  VirtualDisplay::Kind kind;
  bool windowManager = false;
  bool compositor = false;
};

class OnEveryDesktop : public DialogWindowTest, public testing::WithParamInterface<Desktop> {
 protected:
  // The window manager and the compositor start here so that they run before the test's body makes
  // its first window.
  OnEveryDesktop() : DialogWindowTest(GetParam().kind) {
    if (GetParam().windowManager) display.startWindowManager();
    if (GetParam().compositor) display.startCompositor();
  }
};

TEST_P(OnEveryDesktop, ARoundedCardLiesOnTheDimmedAppFollowsItAndTakesTheKeyboard) {
  AppWindow app;
  // Where a Wayland window draws its shadow, which the mask leaves as it is.
  const VirtualDisplay::Point beside{app.content().x - 8, app.fromCentre(0, 0).y};
  // Read before the dialog opens, to be compared once the mask is up.
  const std::uint32_t desktop = display.pixel(beside);
  showRedCard(app.window());

  const auto expectCardOnApp = [&] {
    // Asked for anew at each call, so that the same checks hold the card to the app's new place
    // after setFrame().
    const auto [x, y, width, height] = app.content();
    // The card's columns run from -150 to 149, so these two are its first and last. The point at
    // -148,-98 is within the card's rectangle but outside its rounding: the corner's circle of
    // radius 24 has its centre at -126,-76, about 31 away.
    ASSERT_TRUE(waitForPixel(app.fromCentre(-150, 0), kRed));
    ASSERT_TRUE(waitForPixel(app.fromCentre(149, 0), kRed));
    ASSERT_TRUE(waitForPixel(app.fromCentre(-148, -98), AppWindow::kDimmedColor));
    ASSERT_TRUE(waitForPixel({x, y}, AppWindow::kDimmedColor));
    ASSERT_TRUE(waitForPixel({x + width - 1, y + height - 1}, AppWindow::kDimmedColor));
  };
  expectCardOnApp();
  EXPECT_TRUE(waitForPixel(beside, desktop));
  keepScreenshot("shown");

  // Nothing has been clicked before this, so the card must have the keyboard from being shown.
  display.typeKey("a");
  EXPECT_TRUE(hears("main: key a"));

  // Small enough to stay on screen where the compositor keeps the window in its place.
  app.setFrame({200, 20, 760, 640});
  expectCardOnApp();
  keepScreenshot("resized");

  dialog.reset();
  EXPECT_TRUE(waitForPixel(app.fromCentre(0, 0), AppWindow::kColor));
}

TEST_P(OnEveryDesktop, TheFirstScreenThatShowsTheCardShowsWhatItsPageHoldsThen) {
  constexpr std::uint32_t kLime = 0x00ff00;
  // The page stays busy for a while after the change, as one that is slow to draw its first frame.
  constexpr const char* kTurnLime = R"(document.body.style.background = "lime";
    for (const end = performance.now() + 150; performance.now() < end;);)";
  // Longer than the test waits: only the page's drawing shows the card.
  layout.firstDrawingLimit = 10min;
  AppWindow app;
  const auto centre = app.fromCentre(0, 0);
  // The first round reveals the page as it was loaded, the second one that has changed just
  // before.
  for (const bool changed : {false, true}) {
    open(app.window());
    load(kRedPage);
    ASSERT_TRUE(hears("finished"));
    // A warm web process can load the page before the compositor has shown the mask.
    ASSERT_TRUE(waitForPixel(centre, AppWindow::kDimmedColor));
    if (changed) dialog->webView().evaluate(kTurnLime);
    dialog->revealCard();

    const std::uint32_t page = changed ? kLime : kRed;
    // A frame of the old page would show up in the second round as dimmed, red, lime, and fail.
    EXPECT_THAT(colorsUntil(centre, page), ElementsAre(AppWindow::kDimmedColor, page))
        << "changed: " << changed;
    keepScreenshot(changed ? "changed" : "cold");
    dialog.reset();
    // The next round needs the app undimmed again, or its wait for the mask could be met by the
    // old one.
    ASSERT_TRUE(waitForPixel(centre, AppWindow::kColor));
  }
}

// Index 0 is the lowest byte, which is blue: channel(0xff0000, 2) is 255 and channel(0xff0000, 0)
// is 0.
int channel(std::uint32_t color, int index) { return (color >> (8 * index)) & 0xff; }

/// Where the app draws its own title bar.
class OnWayland : public OnEveryDesktop {};

TEST_P(OnWayland, TheMaskDimsTheAppsRoundedTopCornersToTheirRimAndNoFurther) {
  constexpr int kSide = 14, kBeyond = 3, kRounding = 4;
  AppWindow app;
  // The content leaves out the title bar, while fromCentre() counts from the middle of both.
  // Mirroring the content's bottom edge about that middle gives the top: a centre at 300 and a
  // bottom at 500 put it at 2 * 300 - 500 = 100.
  const auto [x, y, width, height] = app.content();
  // Where the title bar begins, give or take a pixel.
  const int top = 2 * app.fromCentre(0, 0).y - (y + height);
  // Squares of 14 pixels a side that start 3 above the title bar. The left one starts 3 to the
  // left of the window, and the right one ends 3 past its right edge.
  const VirtualDisplay::Point corners[] = {{x - kBeyond, top - kBeyond},
                                           {x + width + kBeyond - kSide, top - kBeyond}};
  const auto look = [&] {
    std::vector<std::uint32_t> pixels;
    for (const auto& corner : corners) {
      for (int down = 0; down < kSide; ++down) {
        for (int across = 0; across < kSide; ++across) {
          pixels.push_back(display.pixel({corner.x + across, corner.y + down}));
        }
      }
    }
    return pixels;
  };
  const auto before = look();
  open(app.window());
  ASSERT_TRUE(waitForPixel(app.fromCentre(0, 0), AppWindow::kDimmedColor));
  const auto after = look();
  keepScreenshot("dimmed");

  // Each channel of a dimmed pixel is at most half the brightest of the window's, or the desktop's.
  const auto isAbove = [&](std::size_t pixel) { return pixel % (kSide * kSide) < (kBeyond - 1) * kSide; };
  // The first two rows of each square, 28 of its 196 pixels, count as above the window. The third
  // row does not, as the top is known only to within a pixel.
  int limit[3] = {};
  for (std::size_t pixel = 0; pixel < before.size(); ++pixel) {
    for (int index = 0; index < 3; ++index) {
      const int value = channel(before[pixel], index);
      // The brightest value of each channel sets the limit, halved where the mask may lie. A
      // window's 200 gives 100, and a desktop's 60 above it stays 60, so the limit is 100.
      // Anything brighter afterwards is a rim that was left undimmed.
      limit[index] = std::max(limit[index], isAbove(pixel) ? value : value / 2);
    }
  }
  for (std::size_t pixel = 0; pixel < before.size(); ++pixel) {
    // The index runs through a square row by row and then through the next square: 210 is pixel
    // 0,1 of corner 1.
    const auto where = testing::Message() << "pixel " << pixel % kSide << "," << pixel / kSide % kSide
                                          << " of corner " << pixel / (kSide * kSide) << ": " << std::hex
                                          << before[pixel] << " became " << after[pixel];
    if (isAbove(pixel)) {
      // Above the window the mask may change nothing at all, so no rounding is allowed for here.
      EXPECT_EQ(before[pixel], after[pixel]) << where;
    }
    for (int index = 0; index < 3; ++index) {
      EXPECT_LE(channel(after[pixel], index), limit[index] + kRounding) << where;
    }
  }
}

using Kind = VirtualDisplay::Kind;
// Without a prefix, a test is told apart by the desktop's name after its own, as in "/Bare".
// "Managed" has a window manager but no compositor.
INSTANTIATE_TEST_SUITE_P(, OnEveryDesktop,
                         testing::Values(Desktop{"Bare", Kind::x11}, Desktop{"Managed", Kind::x11, true},
                                         Desktop{"Composited", Kind::x11, true, true},
                                         Desktop{"Weston", Kind::weston}, Desktop{"Mutter", Kind::mutter}),
                         [](const auto& desktop) { return desktop.param.name; });
// This runs only the tests written for OnWayland; those of its base class are not repeated.
INSTANTIATE_TEST_SUITE_P(, OnWayland,
                         testing::Values(Desktop{"Weston", Kind::weston}, Desktop{"Mutter", Kind::mutter}),
                         [](const auto& desktop) { return desktop.param.name; });

TEST_F(DialogWindowTest, WithoutAParentItCoversTheScreen) {
  const AppWindow app({0, 0, 100, 100});
  showRedCard(nullptr);
  // No parent is named, so the card is centred on the screen, far from the app's small window in
  // the top left corner. The dimmed pixel at 0,0 is that app under the mask.
  EXPECT_TRUE(waitForPixel({VirtualDisplay::kWidth / 2, VirtualDisplay::kHeight / 2}, kRed));
  EXPECT_TRUE(waitForPixel({0, 0}, AppWindow::kDimmedColor));
}

TEST_F(DialogWindowTest, TheMaskLeavesOutAShadowThatTheAppDrawsAroundItself) {
  const AppWindow app;
  // The widths are for left, right, top and bottom. The window reaches 320 to each side of its
  // centre and 280 up and down, so the mask should cover -300 to 309 across and -250 to 239 down.
  // The points below lie just within and just outside those edges.
  gdk_window_set_shadow_width(gtk_widget_get_window(GTK_WIDGET(app.window())), 20, 10, 30, 40);
  open(app.window());
  EXPECT_TRUE(waitForPixel(app.fromCentre(-300, -250), AppWindow::kDimmedColor));
  EXPECT_TRUE(waitForPixel(app.fromCentre(309, 239), AppWindow::kDimmedColor));
  EXPECT_TRUE(waitForPixel(app.fromCentre(-301, 0), AppWindow::kColor));
  EXPECT_TRUE(waitForPixel(app.fromCentre(0, 240), AppWindow::kColor));
}

TEST_F(DialogWindowTest, TheCardsColourShowsWhereThePageIsClear) {
  const AppWindow app;
  // Set before the dialog is opened, since open() is what passes the layout on.
  layout.cardColor = {0, 0, 1};
  showRedCard(app.window());
  ASSERT_TRUE(waitForPixel(app.fromCentre(0, 0), kRed));
  dialog->webView().evaluate("document.body.style.background = 'transparent'");
  EXPECT_TRUE(waitForPixel(app.fromCentre(0, 0), 0x0000ff));
}

TEST_F(DialogWindowTest, ACardWhosePageDrawsNothingWithinTheLimitShowsWhatItDrewLast) {
  // With no time to wait for a new drawing, the card has to fall back on what the page drew
  // earlier.
  layout.firstDrawingLimit = 0s;
  const AppWindow app;
  open(app.window());
  // Waiting for "drawn" makes sure that there is an earlier drawing to fall back on.
  load(std::string(kRedPage) + kPostOnceDrawn);
  ASSERT_TRUE(hears("main: drawn"));
  // A page whose process is stopped draws nothing more, however long the card waits.
  const auto signalPage = [](int signal) {
    for (const pid_t process : webProcesses()) kill(process, signal);
  };
  signalPage(SIGSTOP);
  dialog->revealCard();
  // An expectation rather than an assertion, so that a failure still reaches the line that lets
  // the stopped processes run again.
  EXPECT_THAT(colorsUntil(app.fromCentre(0, 0), kRed), ElementsAre(AppWindow::kDimmedColor, kRed));
  signalPage(SIGCONT);
}

TEST_F(DialogWindowTest, AHiddenCardsPageRunsAtItsSizeButIsNeitherSeenNorPressed) {
  const AppWindow app;
  open(app.window());
  load(std::string(kRedPage) + R"(<script>(async () => {
    for (let frame = 0; frame < 10; ++frame) await new Promise(requestAnimationFrame);
    setTimeout(() => post(`${document.visibilityState} at ${innerWidth}x${innerHeight}`), 1);
  })()</script>)");
  // The card has not been revealed yet, but its page must believe that it is visible and already
  // have the card's size.
  ASSERT_TRUE(hears("main: visible at 300x200"));
  EXPECT_TRUE(log->appeared);
  EXPECT_TRUE(waitForPixel(app.fromCentre(0, 0), AppWindow::kDimmedColor));

  display.click(app.fromCentre(0, 0));
  // Waiting for the touch makes sure that the click was handled while the card was still hidden.
  // Otherwise it could land on the revealed card.
  ASSERT_TRUE(runMainLoopUntil([&] { return !log->touches.empty(); }));
  dialog->revealCard();
  ASSERT_TRUE(waitForPixel(app.fromCentre(0, 0), kRed));
  // 50,50 from the centre is 150 + 50, 100 + 50 in the page.
  display.click(app.fromCentre(50, 50));
  ASSERT_TRUE(hears("main: press 200,150"));
  // The hidden card was clicked at its centre, which the page would have posted as 150,100. The
  // later press has been heard by now, so an earlier one would be in the log.
  EXPECT_THAT(log->lines, Not(Contains("main: press 150,100")));
}

TEST_F(DialogWindowTest, AMaskTapBeginsAndEndsOutsideTheCardAndEveryPressIsATouch) {
  const AppWindow app;
  showRedCard(app.window());
  const auto card = app.fromCentre(0, 0), mask = app.fromCentre(200, 0);
  ASSERT_TRUE(waitForPixel(card, kRed));

  // One drag goes from the card to the mask and one the other way. Each has only one end on the
  // mask, so neither may count as a tap.
  for (const auto& [from, to] : {std::pair{card, mask}, std::pair{mask, card}}) {
    display.movePointer(from);
    display.pressButton();
    display.movePointer(to);
    display.releaseButton();
  }
  display.click(mask);
  // This click marks the end: once the page has posted it, at 150 + 10, 100 + 10, the mask's
  // events before it are expected in the log.
  display.click(app.fromCentre(10, 10));

  ASSERT_TRUE(hears("main: press 160,110"));
  EXPECT_EQ(std::ranges::count(log->lines, "mask"), 1);
  EXPECT_THAT(log->touches,
              testing::AllOf(testing::SizeIs(6),
                             testing::Each(testing::Field(&Touch::type, Touch::Type::indirectPointer))));
}

TEST_F(DialogWindowTest, TheCardOverhangsASmallAppAndGrowsNoLargerThanTheScreen) {
  const AppWindow app({400, 300, 200, 100});
  showRedCard(app.window());
  // The app reaches only 50 below its centre, so the card's last row, at 99, lies outside it.
  EXPECT_TRUE(waitForPixel(app.fromCentre(0, 99), kRed));

  // A size beyond all bounds is cut to the screen's 1024 by 768.
  dialog->resizeCard({1e18, 1e18}, 0s);
  EXPECT_TRUE(hears("main: 1024x768"));
  dialog->resizeCard({120, 60}, 250ms);
  EXPECT_TRUE(hears("main: 120x60"));
  // 80 from the centre is outside the card, which now reaches 60, but within the app, which
  // reaches 100. Only the mask is left there.
  EXPECT_TRUE(waitForPixel(app.fromCentre(80, 0), AppWindow::kDimmedColor));
}

TEST_F(DialogWindowTest, TheIndicatorIsDrawnAnnouncedAndTakenAway) {
  const AppWindow app;
  layout.indicator = {QuorrinLoadingDotsView{{{0, 0, 20, {0, 0}}}, 1s}, {1, 0, 0}, 20, "Loading"};
  open(app.window());

  std::string announced;
  // The hook hears the signal from whichever accessible object emits it, so the test need not find
  // the indicator's. Argument 0 is that object and argument 1 the text.
  g_signal_add_emission_hook(
      g_signal_lookup("announcement", ATK_TYPE_OBJECT), 0,
      [](GSignalInvocationHint*, guint, const GValue* arguments, gpointer text) -> gboolean {
        *static_cast<std::string*>(text) = g_value_get_string(&arguments[1]);
        // FALSE removes the hook after the first announcement, so that later ones do not write to
        // `announced`, which is local to this test.
        return FALSE;
      },
      &announced, nullptr);

  // Standing still, a dot is opaque whatever its key frames say.
  dialog->showIndicator(/*animated=*/false, 120ms);
  // The first window of a process opens once the web engine has been loaded.
  EXPECT_TRUE(runMainLoopUntil([&] { return announced == "Loading"; }));
  // No page is loaded and no card revealed, so this red is the dot's.
  EXPECT_TRUE(waitForPixel(app.fromCentre(0, 0), kRed));
  dialog->hideIndicator();
  EXPECT_TRUE(waitForPixel(app.fromCentre(0, 0), AppWindow::kDimmedColor));
}

TEST_F(DialogWindowTest, ItAsksToCloseWhenTheAppsWindowGoesAndIsSilentOnceDestroyed) {
  std::optional<AppWindow> app(std::in_place);
  showRedCard(app->window());
  app.reset();
  // The app's window is gone by now, and resizing the card must still work without it.
  dialog->resizeCard({200, 100}, 0s);
  EXPECT_TRUE(hears("close"));

  dialog.reset();
  app.emplace();
  // open() starts a new log, so the "close" heard above is not in it.
  open(app->window());
  app.reset();
  // Both have gone before the loop below handles what is pending, so a report still on its way to
  // the destroyed dialog's log would be caught.
  dialog.reset();
  while (g_main_context_iteration(nullptr, FALSE)) continue;
  EXPECT_THAT(log->lines, ElementsAre());
}

/// Notes when a dialog's window and its web view are finalized.
class Finalizations {
 public:
  /// Watches the dialog's, once its window is open.
  void watchDialog() {
    const GType webView = g_type_from_name("WebKitWebView");
    // The list is ours to free, but the windows in it are not.
    const Owned<GList, g_list_free> toplevels(gtk_window_list_toplevels());
    for (GList* each = toplevels.get(); each; each = each->next) {
      // Only a window that holds a web view is taken for a dialog's, which leaves out the app's
      // own.
      if (GObject* const view = descendantOfType(GTK_WIDGET(each->data), webView)) {
        watch(G_OBJECT(each->data));
        watch(view);
      }
    }
  }

  int watched() const { return watched_; }
  // This also holds while nothing is watched, so wait for watched() to rise above 0 first.
  bool areAllDone() const { return finalized_ == watched_; }

 private:
  // Searches depth first, starting with the widget itself, and gives null if nothing matches.
  static GObject* descendantOfType(GtkWidget* widget, GType type) {
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type)) return G_OBJECT(widget);
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    const Owned<GList, g_list_free> children(gtk_container_get_children(GTK_CONTAINER(widget)));
    for (GList* each = children.get(); each; each = each->next) {
      if (GObject* const found = descendantOfType(GTK_WIDGET(each->data), type)) return found;
    }
    return nullptr;
  }

  /// A weak reference is let go when the object is disposed, as a widget is when it is destroyed, however
  /// many others still hold it. Its data goes only when it is finalized.
  void watch(GObject* object) {
    ++watched_;
    // The object keeps the counter's address until it is finalized, so this Finalizations has to
    // outlive whatever it watches. Watch an object only once: setting the data again would call
    // the function for the old data and count the object as finalized while it lives.
    g_object_set_data_full(object, "finalizations", &finalized_,
                           [](gpointer count) { ++*static_cast<int*>(count); });
  }

  int watched_ = 0;
  int finalized_ = 0;
};

/// How far a dialog has come when it is taken back.
enum class Stage { opened, loading, loaded, waitingForAFrame };

class DestroyedWhile : public DialogWindowTest, public testing::WithParamInterface<Stage> {};

TEST_P(DestroyedWhile, ItsWindowAndWebViewAreFinalizedAndTheNextDialogOpensAtOnce) {
  const AppWindow app;
  // As the SDK's dialogs do, it takes over a warm view's process, and the warm view goes.
  auto warm = systemUi().makeHiddenWebView();
  warm->loadHtml("", "");
  // The warm view's process has to be running before a dialog can take it over.
  ASSERT_TRUE(runMainLoopUntil([] { return webProcesses().size() == 1; }));
  open(app.window(), warm.get());
  warm.reset();
  Finalizations finalizations;
  // The window may open only after a while, so each turn looks again until there is one to watch.
  ASSERT_TRUE(runMainLoopUntil([&] {
    finalizations.watchDialog();
    return finalizations.watched() > 0;
  }));

  const Stage stage = GetParam();
  // The stages are in order, and each includes the steps of those before it: `loaded` loads the
  // page and waits for it, but does not reveal the card.
  if (stage >= Stage::loading) load(kRedPage);
  if (stage >= Stage::loaded) {
    ASSERT_TRUE(hears("finished"));
  }
  // The dialog is destroyed without the main loop being run by the test again, so the card is
  // still waiting for its frame.
  if (stage >= Stage::waitingForAFrame) dialog->revealCard();
  // As a dialog that is dismissed tells its page.
  dialog->webView().evaluate("post('closing')");
  dialog.reset();
  EXPECT_TRUE(runMainLoopUntil([&] { return finalizations.areAllDone(); }));

  // Opened while the test still has its app window, to show that the destroyed dialog left nothing
  // that holds up the next.
  open(app.window());
  load(kRedPage);
  EXPECT_TRUE(hears("finished"));
}

std::string nameOf(const testing::TestParamInfo<Stage>& stage) {
  // In the order of Stage, whose values are the indices. A new stage needs its name at the same
  // place.
  constexpr const char* kNames[] = {"Opened", "Loading", "Loaded", "WaitingForAFrame"};
  return kNames[static_cast<int>(stage.param)];
}

INSTANTIATE_TEST_SUITE_P(, DestroyedWhile,
                         testing::Values(Stage::opened, Stage::loading, Stage::loaded,
                                         Stage::waitingForAFrame),
                         nameOf);

}  // namespace
}  // namespace quorrin
