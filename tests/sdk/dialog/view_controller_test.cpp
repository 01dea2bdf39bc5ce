/*
 * Drives the dialog through its controller and a fake window, and checks its look, the moment its
 * card appears and the ways it ends. The three groups are other names for the same fixture and
 * differ only in their subject. A test fills `setup`, calls present(), plays the page by posting
 * messages and then compares what was heard in order. Outcomes are delivered in a later turn, so
 * the runtime has to settle or advance before they can be checked.
 */
#include "tests/sdk/dialog/dialog_test.h"

namespace quorrin {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

using Window = DialogTest;
using Reveal = DialogTest;
using Ending = DialogTest;

TEST_F(Window, TakesItsLookFromTheSetup) {
  // Themes are matched by exact case: "Dark" gives the light card, "dark" the dark one. A negative
  // radius becomes zero.
  setup.config.theme = "Dark";
  setup.config.cornerRadius = -4;
  present();
  EXPECT_EQ(dialog().layout.cardColor, (Color{1, 1, 1}));
  EXPECT_EQ(dialog().layout.cornerRadius, 0);
  EXPECT_EQ(dialog().cardSize, (Size{340, 380}));

  setup.config.theme = "dark";
  // Each side falls back on its own: the width of 300 is kept, while the zero height is replaced
  // by the default of 380.
  setup.initialSize = {300, 0};
  present();
  EXPECT_TRUE(dialog().layout.dark);
  EXPECT_EQ(dialog().layout.cardColor, (Color{30 / 255.0, 41 / 255.0, 59 / 255.0}));
  EXPECT_EQ(dialog().cardSize, (Size{300, 380}));
}

TEST_F(Window, TakesOverTheWarmWebViewAndLetsItGo) {
  prewarm.warm("api.example");
  present();
  EXPECT_TRUE(dialog().startedWarm);
  // The page made for warming must not stay open beside the dialog that took over its web view.
  EXPECT_FALSE(ui.hiddenPages.at(0)->isOpen);
}

TEST_F(Window, PassesOnTouchesAndRefreshes) {
  present();
  dialog().touch({.type = Touch::Type::direct});
  EXPECT_EQ(touchSink.snapshot().value().count, 1);

  controller->refresh();
  EXPECT_THAT(dialog().scripts, ElementsAre(HasSubstr("window.QuorrinNative.refresh()")));
}

// The delegate must not be called from inside present(), where the caller may not be ready for it;
// the failure waits for settle(). No dismissal follows, as no window was shown.
TEST_F(Window, WithoutADisplayItFailsInALaterTurn) {
  ui.hasDisplay = false;
  setup.delegate = listener;
  controller = std::make_shared<QuorrinViewController>(services, setup);
  controller->present({});
  controller->refresh();
  EXPECT_THAT(heard(), IsEmpty());

  runtime.settle();
  EXPECT_THAT(heard(), ElementsAre("failed webview_load_error"));
}

TEST_F(Reveal, NeedsALoadedPageAConfirmedSizeAndALayoutThatFits) {
  // The layout is one point off on both sides of the 340 by 380 card and still counts as fitting.
  const std::vector<Work> steps = {[&] { dialog().finishLoad(); }, [&] { post("ready"); },
                                   [&] { post("layout", R"({"w":341,"h":379})"); }};
  for (std::size_t last = 0; last < steps.size(); ++last) {
    present();
    // Each step is last once; with `last` 0 the order is 1, 2, 0. The card must stay hidden after
    // two steps, whichever one is missing.
    steps[(last + 1) % 3]();
    steps[(last + 2) % 3]();
    EXPECT_FALSE(dialog().cardRevealed) << last;
    steps[last]();
    EXPECT_TRUE(dialog().cardRevealed) << last;
  }
}

// No `ready` is posted here. The card shows without it if the size is complete and either the type
// is a slider or the size came from the inline init; the last case meets both of those but has no
// height.
TEST_F(Reveal, AFinalSizeNeedsNoConfirmation) {
  const struct {
    Size size;
    const char* type;
    bool fromInlineInit;
    bool isFinal;
  } cases[] = {{{340, 380}, "slider", false, true},
               {{340, 380}, "puzzle", true, true},
               {{340, 380}, "puzzle", false, false},
               {{340, 0}, "slider", true, false}};
  for (const auto& each : cases) {
    setup.initialSize = each.size;
    setup.verificationType = each.type;
    setup.sizeFromInlineInit = each.fromInlineInit;
    present();
    dialog().finishLoad();
    post("layout", R"({"w":340,"h":380})");
    // The difference of the addresses is the index of the case.
    EXPECT_EQ(dialog().cardRevealed, each.isFinal) << &each - cases;
  }
}

// The wait is 600 ms and starts with the first finished load. The ten seconds before it do not
// count, and the second load at 599 ms must not start it again, or the card would still be hidden
// one millisecond later.
TEST_F(Reveal, APageThatNeverFitsShowsSoonAfterItsFirstLoad) {
  present();
  runtime.advance(10s);
  dialog().finishLoad();
  post("ready");
  // A difference of 1.5 points is too much to fit, so only the passing of time can reveal the
  // card.
  post("layout", R"({"w":341.5,"h":380})");
  runtime.advance(599ms);
  dialog().finishLoad();
  EXPECT_FALSE(dialog().cardRevealed);

  runtime.advance(1ms);
  EXPECT_TRUE(dialog().cardRevealed);
  EXPECT_THAT(dialog().scripts, ElementsAre(testing::SizeIs(240), HasSubstr("::-webkit-scrollbar")));
}

TEST_F(Reveal, ResizesAnimateOnlyOnceTheCardShows) {
  present();
  dialog().finishLoad();
  // The layout comes before the matching resize and does not fit yet. The resize then both
  // confirms the size and makes the remembered layout fit, so the card appears at its new size
  // without animation.
  post("layout", R"({"w":320,"h":400})");
  post("resize", R"({"width":320,"height":400})");
  EXPECT_TRUE(dialog().cardRevealed);
  EXPECT_EQ(dialog().lastResizeAnimation, 0s);

  // A missing width keeps the current 320, and the card is visible by now, so this change is
  // animated.
  post("resize", R"({"height":200})");
  EXPECT_EQ(dialog().cardSize, (Size{320, 200}));
  EXPECT_EQ(dialog().lastResizeAnimation, 250ms);
}

TEST_F(Ending, TheMaskClosesOnlyWhenAllowedAndTheWindowManagerAlways) {
  present();
  dialog().tapMask();
  runtime.settle();
  EXPECT_THAT(heard(), IsEmpty());
  dialog().requestClose();
  runtime.settle();
  EXPECT_THAT(heard(), ElementsAre("close", "dismissed"));

  setup.config.maskClosable = true;
  present();
  dialog().tapMask();
  runtime.settle();
  EXPECT_THAT(heard(), ElementsAre("close", "dismissed"));
}

TEST_F(Ending, OnlyTheFirstOutcomeCountsAndTheWindowIsGoneByThen) {
  present();
  // Runs inside the delegate's calls, so it proves that the window has closed before the outcome
  // is told.
  listener->react = [&] { EXPECT_FALSE(ui.hasOpenDialog()); };
  for (const std::string type : {"success", "close", "error", "ready", "resize"}) {
    dialog().post(R"({"type":")" + type + R"("})");
  }
  runtime.settle();
  controller->dismissFromHost();
  EXPECT_THAT(heard(), ElementsAre("success", "dismissed"));
  EXPECT_THAT(dialog().scripts, IsEmpty());
}

TEST_F(Ending, DismissalSilencesWhatIsAlreadyOnItsWay) {
  bindTicket();
  present();
  dialog().appear();
  dialog().finishLoad();
  dialog().post(R"({"type":"device_sign","id":"1"})");
  // One step after the first message and none after the others leaves the work at different stages
  // when the dismissal comes. None of it may reach the delegate.
  runtime.step();
  dialog().post(R"({"type":"ready"})");
  dialog().post(R"({"type":"error","data":{"canRetry":true}})");
  dialog().post(R"({"type":"success"})");
  dialog().killWebProcess();

  controller->dismissFromHost();
  EXPECT_FALSE(ui.hasOpenDialog());
  // When the host ends the dialog, the page is told to close; when the page reports success
  // itself, as in the test above, no script is sent.
  EXPECT_THAT(dialog().scripts.back(), HasSubstr("window.QuorrinInstance.close()"));
  controller->dismissFromHost();
  controller->refresh();
  runtime.advance(1min);
  EXPECT_THAT(heard(), ElementsAre("dismissed"));
}

TEST_F(Ending, TheDelegateMayDismissAndDropTheDialogInsideAnyCall) {
  // The test's pointer is emptied before the call, so the controller may lose its last owner while
  // it is still calling the delegate. It has to survive until that call returns.
  listener->react = [&] { std::exchange(controller, nullptr)->dismissFromHost(); };
  const std::pair<std::string, std::string> calls[] = {
      {R"({"type":"ready"})", "ready"},
      {R"({"type":"error","data":{"canRetry":true}})", "retrying unknown"},
      {R"({"type":"error"})", "failed unknown"},
      {R"({"type":"success"})", "success"},
      {R"({"type":"close"})", "close"}};
  for (const auto& [message, call] : calls) {
    present();
    dialog().post(message);
    // The repeated message is already queued when the first one leads to the dismissal, and must
    // not be heard.
    dialog().post(message);
    runtime.advance(1min);
    EXPECT_THAT(heard(), ElementsAre(call, "dismissed"));
    EXPECT_FALSE(ui.hasOpenDialog());
  }
}

TEST_F(Ending, ADialogWhoseDelegateIsGoneStillEnds) {
  present();
  const auto gone = std::weak_ptr(std::exchange(listener, std::make_shared<Listener>()));
  // Proves that neither the setup nor the controller keeps the delegate alive. The messages below
  // then find no delegate, but the dismissal must still be reported.
  ASSERT_TRUE(gone.expired());
  post("ready");
  post("success");
  EXPECT_THAT(heard(), ElementsAre("dismissed"));
}

}  // namespace
}  // namespace quorrin
