#include <gmock/gmock.h>
#include <quorrin/linux.h>
#include <quorrin/quorrin.h>

#include <algorithm>
#include <csignal>
#include <span>
#include <string>
#include <vector>

#include "sdk/public/build_settings.h"
#include "testing/desktop.h"
#include "testing/main_loop.h"
#include "testing/service/server.h"
#include "testing/temporary_folder.h"

namespace quorrin {
namespace {

namespace slider = standin::slider;
using standin::Interaction;
using standin::Json;
using standin::Proof;
using testing::ElementsAre;

/// On a busy machine the SDK goes without a signature or a signal rather than wait for it, as it is meant to.
constexpr int kTries = 10;

struct Outcomes : QuorrinDelegate {
  void captchaWithDidSucceedWith(const QuorrinResult& result) override { all.push_back(result.passToken()); }
  void captchaWithDidFailWithError(const QuorrinError& error) override { all.push_back(error.code()); }
  void captchaDidClose() override { all.emplace_back("closed"); }

  std::vector<std::string> all;
};

using Kind = VirtualDisplay::Kind;

struct Setting {
  Setting(Kind kind, bool local) : display(kind), localPage(local) {}

  Kind display;
  bool localPage;
};

/// Each test runs on each kind of display; a test process has one.
constexpr Kind kDisplays[] = {Kind::x11, Kind::weston, Kind::mutter};

/// The blank page around the slider, in the light and the dark theme.
constexpr slider::Point kBlank = {slider::kCardWidth / 2, slider::kCardHeight - 16};
constexpr std::uint32_t kLightPage = 0xffffff;
constexpr std::uint32_t kDarkPage = 0x1c1f27;

/// An app on the shipped library, with a real window, whose every ticket leads to the slider. When the
/// environment's QUORRIN_SCREENSHOTS names a folder, it keeps a picture of the screen there whenever the
/// slider shows.
class DialogTest : public testing::TestWithParam<Setting> {
 protected:
  DialogTest() {
    setHostOptions({.stateDirectory = state.path(),
                    .proxy = server.proxyUrl(),
                    .trustedCertificate = server.certificatePath()});
    config.theme = "light";
    config.useLocalHtml = GetParam().localPage;
  }

  void TearDown() override {
    if (HasFailure()) keepScreenshot("failed");
  }

  void verify() {
    outcomes->all.clear();
    client().initialize(config).setDelegate(outcomes).verify(withPresenter ? presenterFor(app.window())
                                                                           : QuorrinPresenter());
  }

  VirtualDisplay::Point onScreen(slider::Point point) const {
    const int x = point.x - slider::kCardWidth / 2, y = point.y - slider::kCardHeight / 2;
    if (withPresenter) return app.fromCentre(x, y);
    return {VirtualDisplay::kWidth / 2 + x, VirtualDisplay::kHeight / 2 + y};
  }

  bool sliderShows() const {
    if (!waitForPixel(onScreen(slider::kHandleRim), slider::kHandleColor)) return false;
    keepScreenshot("slider");
    return true;
  }

  /// Under the test's name and a count, with what it shows.
  void keepScreenshot(const std::string& moment) const {
    const auto* const test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name() + "-" + moment + "-" +
                       std::to_string(++screenshots);
    std::ranges::replace(name, '/', '-');
    quorrin::keepScreenshot(name);
  }
  bool appShows() const { return waitForPixel(onScreen(slider::kHandleRim), AppWindow::kColor); }

  std::string outcome() const {
    return runMainLoopUntil([&] { return !outcomes->all.empty(); }) ? outcomes->all.front() : "none";
  }

  /// Drags the handle into the ring, and expects the token that the service gave for it.
  void solveSlider() {
    ASSERT_TRUE(sliderShows());
    display.movePointer(onScreen(slider::kHandle));
    display.pressButton();
    display.movePointer(onScreen(slider::kTarget));
    display.releaseButton();

    const std::string token = outcome();
    const auto attempts = service.arrivals(standin::kSliderPath);
    ASSERT_FALSE(attempts.empty()) << token;
    ASSERT_EQ(token, attempts.back().answer.at("data").at("token"));
    ASSERT_TRUE(withPresenter ? appShows() : runMainLoopUntil([&] {
      return display.pixel(onScreen(slider::kHandleRim)) != slider::kHandleColor;
    }));
  }

  static QuorrinClient& client() { return QuorrinClient::shared(); }

  VirtualDisplay& display = VirtualDisplay::start(GetParam().display);
  AppWindow app;
  bool withPresenter = true;
  mutable int screenshots = 0;
  TemporaryFolder state;
  standin::Service service{{.interaction = Interaction::atOnce}};
  standin::Server server{service};
  QuorrinConfig config{"app-key"};
  std::shared_ptr<Outcomes> outcomes = std::make_shared<Outcomes>();
};

std::string nameOf(Kind kind) {
  switch (kind) {
    case Kind::x11: return "X11";
    case Kind::weston: return "Weston";
    case Kind::mutter: return "Mutter";
  }
  return "?";
}

/// Both the local page and the hosted one.
class EitherPage : public DialogTest {};

TEST_P(EitherPage, TheSliderGivesATokenUnderTheDevicesSignatureAndItsTouchesAreCounted) {
  Proof signature = Proof::absent;
  for (int tries = 0; signature == Proof::absent && tries < kTries; ++tries) {
    verify();
    ASSERT_NO_FATAL_FAILURE(solveSlider());
    signature = service.arrivals(standin::kSliderPath).back().deviceSignature;
  }
  EXPECT_EQ(signature, Proof::valid);
  EXPECT_EQ(service.arrivals(standin::kHostedPagePath).empty(), config.useLocalHtml);

  // A request carries the touches as they were collected after the one before it.
  service.configure({});
  Json touch;
  for (int tries = 0; touch.is_null() && tries < kTries; ++tries) {
    verify();
    outcome();
    touch = service.arrivals(standin::kTicketPath).back().body["signals"]["env"]["touch"];
  }
  constexpr int kPointer = 8;
  EXPECT_GE(touch["count"], 2);
  EXPECT_EQ(touch["types"], kPointer);
}

TEST_P(EitherPage, WithoutABundleTheHostedPageComesFromTheFirstHostThatAnswers) {
  service.configure({.interaction = Interaction::atOnce, .bundle = std::nullopt});
  server.setFault(settings::kApiHosts[0], standin::Fault::drop, standin::kHostedPagePath);
  server.setFault(settings::kApiHosts[1], standin::Fault::refuse);
  verify();
  ASSERT_NO_FATAL_FAILURE(solveSlider());
  EXPECT_EQ(service.arrivals(standin::kHostedPagePath).back().request.host, settings::kApiHosts[2]);
}

std::vector<Setting> settingsOn(std::span<const Kind> displays,
                                std::initializer_list<bool> localPages = {true}) {
  std::vector<Setting> settings;
  for (const Kind display : displays) {
    for (const bool local : localPages) settings.emplace_back(display, local);
  }
  return settings;
}

INSTANTIATE_TEST_SUITE_P(, EitherPage, testing::ValuesIn(settingsOn(kDisplays, {true, false})),
                         [](const auto& setting) {
                           return nameOf(setting.param.display) +
                                  (setting.param.localPage ? "_Local" : "_Hosted");
                         });

TEST_P(DialogTest, TheFirstScreenThatShowsAColdCardShowsTheSlider) {
  // The case in which the card showed, at times, before WebKit had drawn the page.
  config.useLocalHtml = false;
  config.prewarm = false;
  verify();
  ASSERT_TRUE(runMainLoopUntil([&] { return display.pixel(onScreen(kBlank)) == kLightPage; }));
  // Read afterwards, this could only be of a later screen.
  EXPECT_EQ(display.pixel(onScreen(slider::kHandleRim)), slider::kHandleColor);
  keepScreenshot("first");
}

TEST_P(DialogTest, WhenNoHostServesThePageTheUserCanRetry) {
  constexpr std::uint32_t kRetryButtonColor = 0x2563eb;
  const auto retryButton = app.fromCentre(0, 7);
  service.configure({.interaction = Interaction::atOnce, .bundle = std::nullopt});
  service.respondWith(standin::kHostedPagePath, {.status = 503}, standin::Service::kAlways);
  verify();
  ASSERT_TRUE(waitForPixel(retryButton, kRetryButtonColor));

  service.clearScripts();
  display.click(retryButton);
  solveSlider();
}

TEST_P(DialogTest, WhenNoHostServesThePageOfflineModeTakesOver) {
  config.enableOfflineMode = true;
  service.configure({.interaction = Interaction::atOnce, .bundle = std::nullopt});
  service.respondWith(standin::kHostedPagePath, {.status = 503}, standin::Service::kAlways);
  verify();
  const std::string token = outcome();
  EXPECT_EQ(token, service.arrivals(standin::kBypassVerifyPath).at(0).answer.at("data").at("pass_token"));
}

TEST_P(DialogTest, AClickOnTheMaskClosesItOnlyWhenTheAppAllows) {
  verify();
  ASSERT_TRUE(sliderShows());
  display.click(app.fromCentre(250, 0));
  ASSERT_NO_FATAL_FAILURE(solveSlider());

  config.maskClosable = true;
  verify();
  ASSERT_TRUE(sliderShows());
  display.click(app.fromCentre(250, 0));
  EXPECT_EQ(outcome(), "closed");
  EXPECT_TRUE(appShows());
}

/// On a desktop that can ask a window to close.
class ClosableDialogTest : public DialogTest {};

TEST_P(ClosableDialogTest, TheWindowManagerClosesIt) {
  verify();
  ASSERT_TRUE(sliderShows());
  display.requestClose(app.fromCentre(0, 0));
  EXPECT_EQ(outcome(), "closed");
  EXPECT_TRUE(appShows());
}

TEST_P(DialogTest, OnlyTheMainFrameGetsADeviceSignature) {
  const char* const script = R"(onload = () => {
    const ask = (id) => webkit.messageHandlers.quorrin.postMessage(JSON.stringify({ type: "device_sign", id }));
    const got = [];
    __quorrinDeviceSignResult = (id, signature) => {
      got.push(`${id} ${signature && "signed"}`);
      if (id === "sub") return ask("main");
      webkit.messageHandlers.quorrin.postMessage(JSON.stringify({ type: "success", data: { token: got.join() } }));
    };
    const frame = document.createElement("iframe");
    frame.sandbox = "allow-scripts";
    frame.srcdoc = `<body onload='(${ask})("sub")'>`;
    document.body.append(frame);
  };)";
  service.configure(
      {.interaction = Interaction::atOnce, .bundle = standin::makeBundle("frames", script, "p{}")});

  int tries = 0;
  do verify();
  while (outcome() == "sub null,main null" && ++tries < kTries);
  EXPECT_EQ(outcome(), "sub null,main signed");
}

TEST_P(DialogTest, AKilledWebProcessIsALoadErrorAndTheNextDialogWorks) {
  verify();
  ASSERT_TRUE(sliderShows());
  for (const pid_t process : webProcesses()) kill(process, SIGKILL);
  EXPECT_EQ(outcome(), "webview_load_error");
  ASSERT_TRUE(appShows());

  verify();
  solveSlider();
}

TEST_P(DialogTest, DismissWhileLoadingOrShowingLeavesNoWindowAndMakesNoCall) {
  config.prewarm = false;
  const auto isOpen = [&] {
    GList* const windows = gtk_window_list_toplevels();
    bool isShown = false;
    for (const GList* window = windows; window; window = window->next) {
      isShown = isShown || (window->data != app.window() && gtk_widget_get_mapped(GTK_WIDGET(window->data)));
    }
    g_list_free(windows);
    return isShown;
  };

  for (const bool showing : {false, true}) {
    verify();
    ASSERT_TRUE(showing ? sliderShows() : runMainLoopUntil(isOpen));
    client().dismiss();

    EXPECT_TRUE(runMainLoopUntil([&] { return !isOpen(); }));
    // The engine's own, which outlasts its views by a few seconds.
    EXPECT_LE(webProcesses().size(), 1U);
    EXPECT_TRUE(appShows());
    EXPECT_THAT(outcomes->all, ElementsAre());
  }
}

TEST_P(DialogTest, TheAppCanExitWithTheDialogOpen) {
  verify();
  // CTest gives each test a process, whose exit status is the verdict.
  EXPECT_TRUE(sliderShows());
}

TEST_P(DialogTest, AnAutomaticThemeIsTheApps) {
  // It would hold the app to the light theme.
  unsetenv("GTK_THEME");
  config.theme = "auto";
  for (const bool dark : {false, true}) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
    verify();
    EXPECT_TRUE(waitForPixel(onScreen(kBlank), dark ? kDarkPage : kLightPage)) << "dark: " << dark;
    keepScreenshot(dark ? "dark" : "light");
    client().dismiss();
    ASSERT_TRUE(appShows());
  }
}

TEST_P(DialogTest, WithoutAPresenterTheSliderLiesInTheMiddleOfTheScreenInEitherTheme) {
  withPresenter = false;
  for (const char* theme : {"light", "dark"}) {
    config.theme = theme;
    verify();
    EXPECT_TRUE(waitForPixel(onScreen(kBlank), config.theme == "dark" ? kDarkPage : kLightPage)) << theme;
    keepScreenshot(theme);
    // The handle's colour is the light theme's.
    if (config.theme == "light")
      ASSERT_NO_FATAL_FAILURE(solveSlider());
    else
      client().dismiss();
  }
}

const auto kDisplayName = [](const testing::TestParamInfo<Setting>& setting) {
  return nameOf(setting.param.display);
};
INSTANTIATE_TEST_SUITE_P(, DialogTest, testing::ValuesIn(settingsOn(kDisplays)), kDisplayName);
// weston cannot ask a window to close.
constexpr Kind kClosingDisplays[] = {Kind::x11, Kind::mutter};
INSTANTIATE_TEST_SUITE_P(, ClosableDialogTest, testing::ValuesIn(settingsOn(kClosingDisplays)), kDisplayName);

}  // namespace
}  // namespace quorrin
