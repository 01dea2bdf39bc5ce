#include "sdk/support/text.h"
#include "tests/sdk/client/client_fixture.h"

namespace quorrin {
namespace {

using Completion = QuorrinTokenProvider::Completion;

class PresentationTest : public ClientFixture {
 protected:
  PresentationTest() { service.configure({.interaction = standin::Interaction::atOnce}); }

  void pageSays(const char* type, const Json& data = Json::object()) {
    ui.dialog().post(Json{{"type", type}, {"data", data}}.dump());
    runtime.settle();
  }

  const std::shared_ptr<FakePresenter> window = std::make_shared<FakePresenter>();
  const QuorrinPresenter presenter{window};
};

TEST_F(PresentationTest, ThePagesReportsReachTheDelegateOfTheTimeOfOpening) {
  config.prewarm = true;
  verify(presenter);
  EXPECT_EQ(ui.dialog().presenter, window.get());
  EXPECT_TRUE(ui.dialog().startedWarm);

  const auto successor = std::make_shared<RecordingDelegate>(runtime);
  client.setDelegate(successor);
  client.verify(presenter);
  client.refresh();
  EXPECT_THAT(ui.dialog().scripts, ElementsAre(testing::HasSubstr("QuorrinInstance.refresh()")));

  pageSays("ready");
  pageSays("error", {{"code", "slider_fail"}, {"canRetry", true}});
  EXPECT_TRUE(client.getLastError()->willRetry());
  pageSays("success", {{"token", "pass"}, {"ttl", 20}});
  EXPECT_FALSE(client.getLastError());
  EXPECT_NE(prewarm.webView(), nullptr) << "the next dialog should start warm too";
  runtime.advance(20s);

  EXPECT_EQ(ui.dialogs.size(), 1);
  EXPECT_THAT(app->calls, ElementsAre("ready", "retryable slider_fail", "success"));
  EXPECT_THAT(successor->calls, ElementsAre("expired"));
}

TEST_F(PresentationTest, AnyThemeButLightAndDarkFollowsThePresenter) {
  const std::tuple<const char*, bool, bool> cases[] = {
      {" DARK\n", false, true}, {"light", true, false}, {"auto", true, true}, {"sepia", false, false}};
  for (const auto& [theme, presenterIsDark, dark] : cases) {
    config.theme = theme;
    window->dark = presenterIsDark;
    verify(presenter);
    EXPECT_EQ(ui.dialog().layout.dark, dark) << theme;
    client.dismiss();
  }
}

TEST_F(PresentationTest, AThemeThatFollowsTheSystemHasItsAppearanceReadFromTheInitialisationOn) {
  for (const auto& [theme, watches] : {std::pair{" Light ", false}, {"DARK", false}, {"auto", true}}) {
    ui.isWatchingAppearance = false;
    config.theme = theme;
    client.initialize(config);
    EXPECT_EQ(ui.isWatchingAppearance, watches) << theme;
  }
}

TEST_F(PresentationTest, TheCardsSizeComesFromTheAnswerThenTheInlineChallengeThenTheTicket) {
  const auto size = [](const Json& width, const Json& height) {
    return Json{{"width", width}, {"height", height}};
  };
  const auto cardFor = [&](const Json& ticket) {
    service.patchAnswer(kTicketPath, {{"data", ticket}});
    verify();
    client.dismiss();
    return ui.dialog().layout.cardSize;
  };
  EXPECT_EQ(cardFor({{"webview_size", size(300, 220)}}), (Size{300, 220}));
  EXPECT_TRUE(logged("Initial WebView size: 300x220"));
  host.printed.clear();
  EXPECT_EQ(cardFor({{"webview_size", size(300, nullptr)}}), (Size{340, 380}));
  EXPECT_THAT(host.printed, testing::Not(testing::Contains(testing::HasSubstr("Initial WebView size"))));
  EXPECT_EQ(
      cardFor({{"webview_size", size(300, 220)}, {"init_inline", {{"webview_size", size(310, "tall")}}}}),
      (Size{310, 220}));

  service.configure({.interaction = standin::Interaction::afterVerify});
  service.patchAnswer(kVerifyPath, {{"data", {{"webview_size", size(400, 300)}}}});
  EXPECT_EQ(cardFor({{"webview_size", size(300, 220)}}), (Size{400, 300}));
}

TEST_F(PresentationTest, ATokenThatThePageRefusesIsReplacedAndTheVerificationStartsOver) {
  config.serverTokenProvider = [](const Completion& done) { done("fresh"); };
  refuseTickets("server_token_invalid");
  verify(presenter);
  for (int refusal = 0; refusal < 3; ++refusal) pageSays("error", {{"code", "server_token_exhausted"}});

  // The ticket request used one of the three calls, so the third dialog's refusal is final.
  EXPECT_EQ(ui.dialogs.size(), 3);
  EXPECT_EQ(ui.dialog().presenter, window.get());
  EXPECT_THAT(app->calls, ElementsAre("failure server_token_exhausted"));
  EXPECT_EQ(app->error->attempt(), 4);
}

TEST_F(PresentationTest, ANewTokenFromTheAppRenewsTheProvidersAllowance) {
  config.serverTokenProvider = [](const Completion& done) { done("fresh"); };
  refuseTickets("server_token_invalid", 3);
  verify(presenter);
  client.setServerToken("the app's");
  pageSays("error", {{"code", "server_token_invalid"}});
  EXPECT_EQ(ui.dialogs.size(), 2);
}

TEST_F(PresentationTest, AVerifyTakesThePlaceOfARestartThatWaitsForItsToken) {
  Completion kept;
  config.serverTokenProvider = [&](const Completion& done) { kept = done; };
  verify(presenter);
  pageSays("error", {{"code", "server_token_invalid"}});

  client.verify(presenter);
  runUntilAnsweredOrShown();
  pageSays("close");
  kept("fresh");
  runtime.advance(1min);
  EXPECT_EQ(ui.dialogs.size(), 2);
  EXPECT_THAT(app->calls, ElementsAre("close"));
}

TEST_F(PresentationTest, ThereIsNoRestartWithoutAPresenterOrAfterDismiss) {
  Completion kept;
  config.serverTokenProvider = [&](const Completion& done) { kept = done; };
  const std::function<void()> interruptions[] = {[&] { client.dismiss(); }, [&] { window->alive = false; }};
  for (const auto& interrupt : interruptions) {
    verify(presenter);
    pageSays("error", {{"code", "server_token_invalid"}});
    interrupt();
    kept("fresh");
    runtime.advance(1min);
  }
  EXPECT_EQ(ui.dialogs.size(), 2);
  EXPECT_THAT(app->calls, ElementsAre("failure server_token_invalid"));
}

TEST_F(PresentationTest, ADialogThatCannotLoadLeadsToTheOfflinePathOnlyWhenThatIsOn) {
  ui.hasDisplay = false;
  verify();
  config.enableOfflineMode = true;
  verify();
  EXPECT_TRUE(app->result->isOffline());

  ui.hasDisplay = true;
  verify();
  pageSays("offline");
  EXPECT_THAT(app->calls, ElementsAre("failure webview_load_error", "success", "success"));
  EXPECT_EQ(service.arrivals(standin::kBypassVerifyPath).size(), 2);
}

TEST_F(PresentationTest, DismissingSilencesWhatThePageHasAlreadySaid) {
  config.enableOfflineMode = true;
  for (const char* message :
       {R"({"type": "success"})", R"({"type": "error", "data": {"code": "server_token_invalid"}})",
        R"({"type": "offline"})"}) {
    verify();
    ui.dialog().post(message);
    // The page's last word closes the dialog in one turn, and its consequences begin in the next.
    if (!contains(message, "success")) {
      while (ui.hasOpenDialog()) runtime.step();
    }
    client.dismiss();
    EXPECT_FALSE(ui.hasOpenDialog());
    runtime.advance(1min);
  }
  EXPECT_THAT(app->calls, IsEmpty());
}

}  // namespace
}  // namespace quorrin
