#include <stdexcept>

#include "tests/sdk/client/client_fixture.h"

namespace quorrin {
namespace {

using Completion = QuorrinTokenProvider::Completion;

class TicketAcquisitionTest : public ClientFixture {
 protected:
  TicketAcquisitionTest() {
    config.serverToken = "first";
    config.serverTokenProvider = [this](const Completion& done) {
      EXPECT_FALSE(runtime.isMainThread());
      done("fresh-" + std::to_string(++providerCalls));
    };
  }

  int providerCalls = 0;
};

TEST_F(TicketAcquisitionTest, ARefusedTokenIsReplacedThreeTimesAtMost) {
  refuseTickets("server_token_exhausted", 4);
  verify();
  EXPECT_THAT(sent(kTicketPath, "server_token"), ElementsAre("first", "fresh-1", "fresh-2", "fresh-3"));
  EXPECT_THAT(app->calls, ElementsAre("failure server_token_exhausted"));
  EXPECT_EQ(app->error->attempt(), 4);
  EXPECT_TRUE(app->error->retryable());
  EXPECT_TRUE(logged("server_token refresh limit reached (3), giving up"));

  // The next verification starts from the newest token, with a new allowance.
  refuseTickets("server_token_invalid");
  client.verify({});
  runUntilAnsweredOrShown();
  EXPECT_THAT(sent(kTicketPath, "server_token"), testing::IsSupersetOf({"fresh-3", "fresh-3", "fresh-4"}));
  EXPECT_EQ(app->calls.back(), "success");
}

TEST_F(TicketAcquisitionTest, AProviderThatAlsoSetsItsTokenEarnsNoMoreCalls) {
  for (const bool setsItFirst : {true, false}) {
    config.serverTokenProvider = [&](const Completion& done) {
      const std::string token = "fresh-" + std::to_string(++providerCalls);
      if (setsItFirst) client.setServerToken(token);
      done(token);
      if (!setsItFirst) client.setServerToken(token);
    };
    providerCalls = 0;
    service.clearScripts();
    refuseTickets("server_token_invalid", 20);
    verify();
    EXPECT_EQ(providerCalls, 3) << setsItFirst;
  }
}

TEST_F(TicketAcquisitionTest, TheSettingsDecideWhichRefusalsReachTheProvider) {
  const auto asksFor = [](const std::string& code) {
    return "server_token error '" + code + "' → calling the token provider (attempt 1)";
  };
  const auto keeps = [](const std::string& code) {
    return "server_token rejected (" + code + "), not refreshed (refreshExpired / retry policy)";
  };
  const struct {
    const char* code;
    std::optional<std::string> retry;
    std::optional<std::string> refreshExpired;
    bool refreshed;
    std::string why;
  } cases[] = {
      {"server_token_invalid", "auto", {}, true, asksFor("server_token_invalid")},
      {"server_token_invalid", {}, "never", false, keeps("server_token_invalid")},
      {"server_token_app_mismatch", {}, {}, true, asksFor("server_token_app_mismatch")},
      {"server_token_app_mismatch", "auto", {}, false, keeps("server_token_app_mismatch")},
      {"server_token_binding_mismatch", "never", {}, false, keeps("server_token_binding_mismatch")},
      {"server_token_required", {}, "auto", false, "server_token_required surfaced to caller: Refused"},
  };
  for (const auto& expected : cases) {
    config.retry = expected.retry;
    config.refreshExpired = expected.refreshExpired;
    refuseTickets(expected.code);
    host.printed.clear();
    verify();
    EXPECT_EQ(app->calls.back(), expected.refreshed ? "success" : std::string("failure ") + expected.code);
    EXPECT_TRUE(logged(expected.why)) << expected.why;
  }
  EXPECT_EQ(providerCalls, 2);
}

TEST_F(TicketAcquisitionTest, ASpentTokenIsReplacedAheadOnlyUnderTheAutomaticPolicy) {
  for (const char* policy : {"manual", "auto"}) {
    config.refreshExpired = policy;
    verify();
    client.verify({});
    runUntilAnsweredOrShown();
  }
  EXPECT_THAT(sent(kTicketPath, "server_token"), ElementsAre("first", "first", "first", "fresh-1"));
}

TEST_F(TicketAcquisitionTest, ASpentTokenTheProviderCannotReplaceGoesOutAgainAtTheFirstAttempt) {
  config.refreshExpired = "auto";
  config.serverTokenProvider = [this](const Completion& done) {
    ++providerCalls;
    done("");
  };
  verify();

  // Set again by the app, the spent token counts as new.
  client.setServerToken("first");
  client.verify({});
  runUntilAnsweredOrShown();
  EXPECT_EQ(providerCalls, 0);

  refuseTickets("app_disabled");
  client.verify({});
  runUntilAnsweredOrShown();
  EXPECT_EQ(providerCalls, 1);
  EXPECT_TRUE(logged("server_token already spent → asking the provider before ticket/create"));
  EXPECT_THAT(sent(kTicketPath, "server_token"), ElementsAre("first", "first", "first"));
  EXPECT_EQ(app->error->attempt(), 1);
}

TEST_F(TicketAcquisitionTest, AProviderThatMisbehavesIsSurvived) {
  Completion kept;
  const auto twice = [](const Completion& done) {
    done("one");
    done("two");
  };
  const struct {
    QuorrinTokenProvider provider;
    const char* outcome;
    Duration takes;
  } cases[] = {
      {[](const Completion&) { throw std::runtime_error("no"); }, "failure server_token_invalid", 0s},
      {[](const Completion& done) { done(""); }, "failure server_token_invalid", 0s},
      {[&](const Completion& done) { kept = done; }, "failure server_token_invalid", 10s},
      {twice, "success", 0s},
  };
  config.serverTokenProvider = nullptr;
  for (const auto& expected : cases) {
    config.onServerTokenExpired = expected.provider;
    refuseTickets("server_token_invalid");
    host.printed.clear();
    const Instant start = runtime.now();
    verify();
    EXPECT_EQ(app->calls.back(), expected.outcome);
    EXPECT_EQ(runtime.now() - start, expected.takes);
    EXPECT_EQ(logged("onServerTokenExpired returned nil/empty, surfacing original error"),
              app->calls.back() != "success");
  }

  kept("far too late");
  client.verify({});
  runUntilAnsweredOrShown();
  EXPECT_EQ(sent(kTicketPath, "server_token").back(), "one");
}

TEST_F(TicketAcquisitionTest, ACancelledVerificationsProviderCannotTouchTheNextOnesToken) {
  Completion kept;
  config.serverTokenProvider = [&](const Completion& done) { kept = done; };
  refuseTickets("server_token_invalid");
  client.initialize(config);
  client.verify({});
  runtime.settle();

  client.cancel();
  client.setServerToken("the app's");
  kept("stale");
  runtime.settle();
  client.verify({});
  runUntilAnsweredOrShown();
  EXPECT_THAT(sent(kTicketPath, "server_token"), ElementsAre("first", "the app's"));
}

TEST_F(TicketAcquisitionTest, ARateLimitIsWaitedOutOnceAndQuietly) {
  config.retry = "auto";
  refuseTickets("qps_exceeded", 2, 429,
                {{"retry_after", 60}, {"reason", "burst"}, {"msg", "See https://a.example"}});
  client.initialize(config);
  client.verify({});

  runtime.advance(59s);
  EXPECT_THAT(app->calls, IsEmpty());
  EXPECT_TRUE(client.getLastError()->willRetry());
  EXPECT_EQ(client.getLastError()->message(), "See");

  runtime.advance(1s);
  ASSERT_THAT(app->calls, ElementsAre("failure qps_exceeded"));
  const QuorrinError& error = *app->error;
  EXPECT_EQ(
      std::tuple(error.attempt(), error.willRetry(), error.retryAfter(), error.reason(), error.errorClass()),
      std::tuple(2, false, 60, "burst", "rate_limit"));
}

TEST_F(TicketAcquisitionTest, ACancelDuringTheRateLimitWaitEndsItSilently) {
  config.retry = "auto";
  refuseTickets("qps_exceeded", 1, 429, {{"retry_after", 30}});
  client.initialize(config);
  client.verify({});
  runtime.advance(10s);

  client.cancel();
  runtime.advance(1min);
  EXPECT_THAT(app->calls, IsEmpty());
  EXPECT_EQ(service.arrivals(kTicketPath).size(), 1);
  EXPECT_TRUE(logged("Verification cancelled"));
  EXPECT_TRUE(client.getLastError()->willRetry());
}

TEST_F(TicketAcquisitionTest, OnlySomeRateLimitsAreWorthWaitingFor) {
  const struct {
    const char* retry;
    const char* code;
    int status;
    Json retryAfter;
    std::optional<Duration> wait;
  } cases[] = {
      {"auto", "", 429, 0, 1s},
      {"auto", "quota_exceeded", 200, 5, 5s},
      {"auto", "ip_blocked", 403, 5, {}},
      {"auto", "qps_exceeded", 429, 61, {}},
      {"auto", "qps_exceeded", 429, nullptr, {}},
      {"legacy", "qps_exceeded", 429, 5, {}},
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.code + expected.retryAfter.dump());
    config.retry = expected.retry;
    refuseTickets(expected.code, 1, expected.status, {{"retry_after", expected.retryAfter}});
    const Instant start = runtime.now();
    verify();
    EXPECT_EQ(app->calls.back() == "success", expected.wait.has_value());
    EXPECT_EQ(runtime.now() - start, expected.wait.value_or(0s));
  }
}

}  // namespace
}  // namespace quorrin
