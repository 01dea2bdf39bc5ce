/*
 * Checks the loading indicator and the loading view of a dialog: how settings shape the indicator,
 * when it appears and what takes it away. Settings are read when a dialog is presented, so a test
 * changes them first and then inspects the layout. The timed tests move the fake clock and compare
 * exact moments. The indicator waits for its delay after the dialog appears, while the loading
 * view also follows the page's messages.
 */
#include "tests/sdk/dialog/dialog_test.h"

namespace quorrin {
namespace {

struct Loading : DialogTest {
  // Presents a new dialog each time, so two calls can show different settings. It throws if the
  // style gives no indicator.
  Indicator indicator() {
    present();
    return dialog().layout.indicator.value();
  }

  void reveal() {
    dialog().finishLoad();
    post("layout", R"({"w":340,"h":380})");
    post("ready");
  }
};

TEST_F(Loading, StyleSizeAndLabelFollowTheSettings) {
  // Case, spaces and tabs around a setting are forgiven, but a line break is not, so this falls
  // back to the spinner. An unknown size falls back to 28.
  setup.config.loadingStyle = "ring\n";
  setup.config.loadingSize = "huge";
  EXPECT_TRUE(std::holds_alternative<Indicator::Spinner>(indicator().shape));
  EXPECT_EQ(indicator().size, 28);

  setup.config.loadingStyle = " Ring";
  setup.config.loadingSize = "LARGE\t";
  host.languages = {"ja-JP"};
  EXPECT_EQ(std::get<QuorrinLoadingRingView>(indicator().shape).radius, 18.5);
  EXPECT_EQ(indicator().label, "読み込み中…");

  setup.config.loadingStyle = "NONE";
  present();
  EXPECT_FALSE(dialog().layout.indicator);
}

TEST_F(Loading, AColourThatCannotBeReadIsWhite) {
  const Color white{1, 1, 1};
  // Six or eight hex digits are accepted, with one # at most: 33 is 51/255 = 0.2, and a final 80
  // is an opacity of 128/255. The last two rows have six characters that a lenient number parser
  // would take, yet they are not all hex digits.
  const std::pair<std::optional<std::string>, Color> cases[] = {
      {" #Ff3300 ", {1, 0.2, 0}}, {"ff330080", {1, 0.2, 0, 128 / 255.0}},
      {std::nullopt, white},      {"#ff330", white},
      {"orange", white},          {"##ff3300", white},
      {"0x3300", white},          {"-00033", white}};
  for (const auto& [setting, color] : cases) {
    setup.config.loadingColor = setting;
    EXPECT_EQ(indicator().color, color) << setting.value_or("none");
  }
}

TEST_F(Loading, TheDotsFillTheWidthAndPulseInTurn) {
  setup.config.loadingStyle = "dots";
  setup.config.loadingSize = "small";
  const auto dots = std::get<QuorrinLoadingDotsView>(indicator().shape).dots;
  ASSERT_EQ(dots.size(), 3U);
  // The last dot ends exactly at the width of the small size.
  EXPECT_DOUBLE_EQ(dots[2].x + dots[2].diameter, 20);

  for (int dot = 0; dot < 3; ++dot) {
    std::vector<double> expected(25, 0.3);
    // Each dot rises from 0.3 to 1 in four steps of 0.175 and falls again. The peaks lie at frames
    // 4, 12 and 20, so one dot is back at rest before the next starts.
    std::ranges::copy(std::array{0.475, 0.65, 0.825, 1.0, 0.825, 0.65, 0.475}, &expected[8 * dot + 1]);
    EXPECT_THAT(dots[dot].opacities, testing::Pointwise(testing::DoubleNear(1e-9), expected));
  }
}

TEST_F(Loading, TheIndicatorShowsFromItsDelayUntilTheReveal) {
  // The setting is in milliseconds and is held between 0 and 5 s.
  const std::pair<std::int64_t, Duration> delays[] = {{300, 300ms}, {INT64_MAX, 5s}, {-1, 0s}};
  for (const auto& [setting, delay] : delays) {
    setup.config.loadingDelay = setting;
    present();
    // A second passes before the dialog appears, to show that the delay is not counted from
    // presenting.
    runtime.advance(1s);
    const Duration appearedAt = runtime.elapsed();
    dialog().appear();
    while (!dialog().indicatorVisible) ASSERT_TRUE(runtime.step(1min));
    EXPECT_EQ(runtime.elapsed() - appearedAt, delay);
    EXPECT_TRUE(dialog().indicatorAnimated);

    reveal();
    EXPECT_FALSE(dialog().indicatorVisible);
  }
}

TEST_F(Loading, AQuickPageNeverShowsTheIndicator) {
  present();
  dialog().appear();
  reveal();
  // Long past the delay, so a timer that outlived the reveal would have shown the indicator.
  runtime.advance(1min);
  EXPECT_FALSE(dialog().indicatorVisible);
  EXPECT_FALSE(dialog().loadingViewVisible);
}

TEST_F(Loading, ReducedMotionGetsAStillIndicatorWithoutAFade) {
  ui.motionIsReduced = true;
  present();
  dialog().appear();
  runtime.advance(300ms);
  EXPECT_TRUE(dialog().indicatorVisible);
  EXPECT_FALSE(dialog().indicatorAnimated);
  EXPECT_EQ(dialog().indicatorFade, 0s);
}

TEST_F(Loading, TheLoadingViewComesWithTimeAndThenFollowsThePage) {
  present();
  runtime.advance(200ms);
  EXPECT_TRUE(dialog().loadingViewVisible);
  // The number 1 is not the boolean true, so it counts as not loading and hides the view.
  post("loading", R"({"isLoading":1})");
  EXPECT_FALSE(dialog().loadingViewVisible);
  post("loading", R"({"isLoading":true})");
  EXPECT_TRUE(dialog().loadingViewVisible);
}

}  // namespace
}  // namespace quorrin
