#include "tests/sdk/client/client_fixture.h"

namespace quorrin {
namespace {

using Reply = FakeHttp::Reply;

class OfflinePathTest : public ClientFixture {
 protected:
  OfflinePathTest() {
    config.enableOfflineMode = true;
    config.retry = "never";
    faults.emplace(kTicketPath, HttpResponse{.status = 502});
  }

  std::vector<std::string> bypassUrls() const {
    std::vector<std::string> urls;
    for (const auto& attempt : http.attempts) {
      if (attempt.url.find("/api/") != std::string::npos) urls.push_back(attempt.url);
    }
    return urls;
  }
};

TEST_F(OfflinePathTest, IsTakenOnlyWhenItIsOnAndTheServiceSeemsDown) {
  config.enableOfflineMode = false;
  verify();

  config.enableOfflineMode = true;
  faults.clear();
  refuseTickets("app_disabled");
  verify();

  EXPECT_THAT(app->calls, ElementsAre("failure http_502", "failure app_disabled"));
  EXPECT_THAT(bypassUrls(), IsEmpty());
  EXPECT_TRUE(logged("Offline mode disabled, surfacing error: HTTP error: 502"));
}

TEST_F(OfflinePathTest, TheAppsServersAreTriedInOrderUntilOnePasses) {
  config.bypassServers = {"not a url", "https://down.example", "https://up.example", "https://spare.example"};
  faults.emplace("down.example", Reply::refused());
  verify();

  EXPECT_THAT(bypassUrls(), ElementsAre("https://down.example/api/challenge",
                                        "https://up.example/api/challenge", "https://up.example/api/verify"));
  const auto verdict = service.arrivals(standin::kBypassVerifyPath).at(0);
  EXPECT_EQ(verdict.work, standin::Proof::valid);
  EXPECT_EQ(verdict.body["app_key"], "app-key");
  EXPECT_EQ(app->result->passToken(), verdict.answer["data"]["pass_token"]);
  EXPECT_TRUE(app->result->isOffline());
  EXPECT_FALSE(app->result->isClientOnly());
}

TEST_F(OfflinePathTest, AClientOnlyTokenIsMadeWhenNoServerCanBeReached) {
  faults.emplace("bypass-", Reply::refused());
  verify();

  EXPECT_EQ(bypassUrls().size(), 2);
  EXPECT_THAT(app->result->passToken(), testing::MatchesRegex("client_[0-9A-F]{32}"));
  EXPECT_EQ(app->result->challengeId(), "offline_1800000000000");
  EXPECT_TRUE(app->result->isOffline() && app->result->isClientOnly());
  runtime.advance(300s);
  EXPECT_THAT(app->calls, ElementsAre("success", "expired"));
}

TEST_F(OfflinePathTest, AnyAnswerAtAllRulesOutAClientOnlyToken) {
  const std::string first = "https://bypass-1.quorrin-api.test/api/";
  const struct {
    const char* step;
    Reply reply;
    bool triesTheNext;
  } cases[] = {
      {"challenge", HttpResponse{.status = 503}, false},
      {"challenge", HttpResponse{.status = 200, .body = R"({"error": "service_online"})"}, false},
      {"challenge", HttpResponse{.status = 200, .body = "\xFF service_online"}, true},
      {"challenge", HttpResponse{.status = 200, .body = R"({"code": 0, "data": {"token": "t"}})"}, true},
      {"verify",
       HttpResponse{.status = 200,
                    .body = R"({"code": 1, "data": {"pass_token": "p", "challenge_id": "c"}})"},
       true},
      {"verify", Reply::dropped(), true},
  };
  faults.emplace("bypass-2", Reply::refused());
  for (const auto& expected : cases) {
    const auto fault = faults.emplace(first + expected.step, expected.reply).first;
    verify();
    EXPECT_EQ(app->calls.back(), "failure http_502");
    EXPECT_EQ(!bypassUrls().back().starts_with(first), expected.triesTheNext);
    faults.erase(fault);
  }
  EXPECT_TRUE(logged("Bypass servers reachable but refused ([rejected, unreachable]); surfacing error"));
}

TEST_F(OfflinePathTest, InheritsTheLastFiveSecondsOfTheTicketsBudget) {
  faults = {{"https://", Reply::stalledAnswering()}};
  verify();

  EXPECT_EQ(http.attempts.back().at.time_since_epoch(), 10s);
  EXPECT_EQ(runtime.elapsed(), 15s);
  EXPECT_EQ(bypassUrls().size(), 1);
}

TEST_F(OfflinePathTest, HasAFreshBudgetAfterAFailedVerify) {
  faults = {{kVerifyPath, Reply::stalledAnswering()}, {"bypass-", Reply::stalledAnswering()}};
  verify();
  EXPECT_EQ(runtime.elapsed(), 8s + 15s);
  EXPECT_EQ(bypassUrls().size(), 2);
}

TEST_F(OfflinePathTest, GivesNoTokenOnceTheAppHasTurnedItOff) {
  faults.emplace("bypass-", Reply::stalledAnswering());
  client.initialize(config);
  client.verify({});
  runtime.advance(1s);

  client.initialize(QuorrinConfig("app-key"));
  runUntilAnsweredOrShown();
  EXPECT_THAT(app->calls, ElementsAre("failure offline_unavailable"));
}

TEST_F(OfflinePathTest, ACancelledVerificationLeavesItsSuccessorEveryServer) {
  // The first server is down and the second is up, so skipping one would end in a client-only token.
  faults.emplace("bypass-1", Reply(TransportError(TransportError::Code::cannotFindHost, "", false), 1s));
  client.initialize(config);

  for (int steps = 0; steps < 120; ++steps) {
    client.verify({});
    for (int step = 0; step < steps; ++step) runtime.step();
    client.dismiss();

    client.verify({});
    runUntilAnsweredOrShown();
    ASSERT_EQ(app->endings, steps + 1);
    ASSERT_EQ(app->calls.back(), "success");
    ASSERT_FALSE(app->result->isClientOnly()) << "cancelled after " << steps << " steps";
  }
}

}  // namespace
}  // namespace quorrin
