#include <gmock/gmock.h>
#include <quorrin/linux.h>
#include <quorrin/quorrin.h>

#include <csignal>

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

/// An app on the shipped library, with a real window, whose every ticket leads to the slider.
class DialogTest : public testing::Test {
 protected:
  DialogTest() {
    setHostOptions({.stateDirectory = state.path(),
                    .proxy = server.proxyUrl(),
                    .trustedCertificate = server.certificatePath()});
    config.theme = "light";
  }

  void verify() {
    outcomes->all.clear();
    client().initialize(config).setDelegate(outcomes).verify(presenterFor(app.window()));
  }

  VirtualDisplay::Point onScreen(slider::Point point) const {
    return app.fromCentre(point.x - slider::kCardWidth / 2, point.y - slider::kCardHeight / 2);
  }

  bool sliderShows() const { return waitForPixel(onScreen(slider::kHandleRim), slider::kHandleColor); }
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
    ASSERT_TRUE(appShows());
  }

  static QuorrinClient& client() { return QuorrinClient::shared(); }

  VirtualDisplay& display = VirtualDisplay::shared();
  AppWindow app;
  TemporaryFolder state;
  standin::Service service{{.interaction = Interaction::atOnce}};
  standin::Server server{service};
  QuorrinConfig config{"app-key"};
  std::shared_ptr<Outcomes> outcomes = std::make_shared<Outcomes>();
};

/// The parameter is `useLocalHtml`.
class EitherPage : public DialogTest, public testing::WithParamInterface<bool> {};

TEST_P(EitherPage, TheSliderGivesATokenUnderTheDevicesSignatureAndItsTouchesAreCounted) {
  config.useLocalHtml = GetParam();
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
  config.useLocalHtml = GetParam();
  service.configure({.interaction = Interaction::atOnce, .bundle = std::nullopt});
  server.setFault(settings::kApiHosts[0], standin::Fault::drop, standin::kHostedPagePath);
  server.setFault(settings::kApiHosts[1], standin::Fault::refuse);
  verify();
  ASSERT_NO_FATAL_FAILURE(solveSlider());
  EXPECT_EQ(service.arrivals(standin::kHostedPagePath).back().request.host, settings::kApiHosts[2]);
}

INSTANTIATE_TEST_SUITE_P(, EitherPage, testing::Bool(),
                         [](const auto& local) { return local.param ? "Local" : "Hosted"; });

TEST_F(DialogTest, WhenNoHostServesThePageTheUserCanRetry) {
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

TEST_F(DialogTest, WhenNoHostServesThePageOfflineModeTakesOver) {
  config.enableOfflineMode = true;
  service.configure({.interaction = Interaction::atOnce, .bundle = std::nullopt});
  service.respondWith(standin::kHostedPagePath, {.status = 503}, standin::Service::kAlways);
  verify();
  const std::string token = outcome();
  EXPECT_EQ(token, service.arrivals(standin::kBypassVerifyPath).at(0).answer.at("data").at("pass_token"));
}

TEST_F(DialogTest, AClickOnTheMaskClosesItOnlyWhenTheAppAllows) {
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

TEST_F(DialogTest, TheWindowManagerClosesIt) {
  verify();
  ASSERT_TRUE(sliderShows());
  display.requestClose(app.fromCentre(0, 0));
  EXPECT_EQ(outcome(), "closed");
  EXPECT_TRUE(appShows());
}

TEST_F(DialogTest, OnlyTheMainFrameGetsADeviceSignature) {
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

TEST_F(DialogTest, AKilledWebProcessIsALoadErrorAndTheNextDialogWorks) {
  verify();
  ASSERT_TRUE(sliderShows());
  for (const pid_t process : webProcesses()) kill(process, SIGKILL);
  EXPECT_EQ(outcome(), "webview_load_error");
  ASSERT_TRUE(appShows());

  verify();
  solveSlider();
}

TEST_F(DialogTest, DismissWhileLoadingOrShowingLeavesNoWindowAndMakesNoCall) {
  config.prewarm = false;
  // The dialog is modal, so it holds the grab for as long as it exists.
  const auto isOpen = [] { return gtk_grab_get_current() != nullptr; };

  for (const bool showing : {false, true}) {
    verify();
    ASSERT_TRUE(showing ? sliderShows() : runMainLoopUntil(isOpen));
    client().dismiss();

    EXPECT_TRUE(runMainLoopUntil([&] { return !isOpen() && webProcesses().empty(); }));
    EXPECT_TRUE(appShows());
    EXPECT_THAT(outcomes->all, ElementsAre());
  }
}

TEST_F(DialogTest, TheAppCanExitWithTheDialogOpen) {
  verify();
  // CTest gives each test a process, whose exit status is the verdict.
  EXPECT_TRUE(sliderShows());
}

}  // namespace
}  // namespace quorrin
