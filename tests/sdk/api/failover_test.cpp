/*
 * Checks which host each request goes to, when, and with what timeout, as hosts refuse, stall or
 * answer. A test scripts the first replies, later requests reach the test service, and the fake
 * clock makes delays exact. The order of hosts is then read as a string of indexes, and the delays
 * from gaps(). A client remembers where its next run starts, so successive runs in a test build on
 * each other, and settings must be changed before the first use of api().
 */
#include "tests/sdk/api/api_fixture.h"

namespace quorrin {
namespace {

using Code = TransportError::Code;
using testing::ElementsAre;

HttpResponse refusal(int status, const std::string& error) {
  return {status, {}, Json{{"error", error}, {"msg", "no"}}.dump()};
}

class Failover : public ApiTest {
 protected:
  /// Between one request and the next.
  std::vector<Duration> gaps() const {
    // Holds one entry fewer than there were attempts, and none for a single attempt or no attempt.
    // Each is measured from start to start, so it includes the time the earlier attempt took.
    std::vector<Duration> gaps;
    for (std::size_t index = 1; index < http.attempts.size(); ++index) {
      gaps.push_back(http.attempts[index].at - http.attempts[index - 1].at);
    }
    return gaps;
  }
};

TEST_F(Failover, EachHostGetsThreeAttemptsAndTheOneThatAnswersGoesFirstNextTime) {
  script(std::vector(4, Reply::refused()));
  createTicket();
  EXPECT_EQ(hostsTried(), "00011");
  // A delay of 1s lies between attempts on the same host, and none before moving on to the next.
  EXPECT_THAT(gaps(), ElementsAre(1s, 1s, 0s, 1s));
  EXPECT_EQ(preferredHost.get(), settings::kApiHosts[1]);
  EXPECT_TRUE(logged(fmt::format("Bootstrap request (/v1/ticket/create) failed ({}, attempt 1): refused",
                                 settings::kApiHosts[1])));

  always(Reply::refused());
  EXPECT_EQ(ticketError(), "transport -1004");
  // Starts at host 1 and wraps round to host 0. The two delays on each of six hosts add up to 12s,
  // which fits into the budget of 15s.
  EXPECT_EQ(hostsTried(), "111222333444555000");
  EXPECT_EQ(preferredHost.get(), settings::kApiHosts[1]);
}

TEST_F(Failover, ARunThatFindsNoHostGivesItsLastErrorAndTheNextStartsFromTheTop) {
  config.retry = "never";
  script({Reply::refused(), Reply::refused()});
  createTicket();

  // The run starts at host 2, which answered before. Five refusals use up hosts 2 to 5 and 0, so
  // the 502 comes from host 1, the last, and the run after that begins at host 0.
  std::vector replies(5, Reply::refused());
  replies.emplace_back(HttpResponse{502});
  script(replies);
  EXPECT_EQ(ticketError(), "HTTP error: 502");
  createTicket();
  EXPECT_EQ(hostsTried(), "2345010");
}

TEST_F(Failover, TheSettingsDecideTheAttemptsAndTheDelays) {
  struct Case {
    std::function<void(QuorrinConfig&)> configure;
    std::vector<Duration> gapsOnFirstHost;
  };
  // With 15s to spend, a delay of 7001ms is slept once. A second would end at 14.002s and leave
  // 998ms, less than the second an attempt needs, so the run moves on to host 1 instead.
  const Case cases[] = {
      {[](auto& c) { c.retry = " Never "; }, {}},
      {[](auto& c) { c.retryMax = -1; }, {}},
      {[](auto& c) { c.retryCount = 2, c.retryDelay = 300; }, {300ms}},
      {[](auto& c) { c.retryMax = 4, c.retryInterval = -5; }, {0s, 0s, 0s}},
      {[](auto& c) { c.retry = "auto", c.retryBackoff = "fixed"; }, {1s, 1s}},
      // A delay that would leave less than a second is not slept.
      {[](auto& c) { c.retryDelay = 7001; }, {7001ms}},
      {[](auto& c) { c.retryDelay = INT64_MAX; }, {}},
  };
  for (const auto& row : cases) {
    QuorrinConfig configured = config;
    row.configure(configured);
    // A new client starts at host 0 again, although the row before ended on host 1.
    QuorrinApi api(configured, apiServices());
    http.handler = [&](const HttpRequest& request) {
      return contains(request.url, settings::kApiHosts[0]) ? Reply::refused() : answeredBy(service)(request);
    };
    http.attempts.clear();
    runtime.run(api.createTicket("", "", std::nullopt, runtime.now() + 15s));

    EXPECT_EQ(hostsTried(), std::string(row.gapsOnFirstHost.size() + 1, '0') + "1") << "row " << &row - cases;
    // Drops the answered attempt on host 1, leaving only the gaps between attempts on host 0.
    http.attempts.pop_back();
    EXPECT_EQ(gaps(), row.gapsOnFirstHost) << "row " << &row - cases;
  }
}

TEST_F(Failover, ExponentialBackoffDoublesWithJitterUpToItsCap) {
  config.retry = "auto";
  config.retryMax = 80;
  config.retryInterval = 500;
  // The 80th and last attempt allowed on the host succeeds, which makes 79 gaps. Even at 36s each
  // they stay within the hour given.
  script(std::vector(79, Reply::refused()));
  createTicket(1h);

  Duration expected = 500ms;
  for (const Duration gap : gaps()) {
    EXPECT_GE(gap, expected * 0.8);
    EXPECT_LT(gap, expected * 1.2);
    // The expected delay runs 500ms, 1s, 2s and so on to 16s, then stays at 30s.
    expected = std::min<Duration>(expected * 2, 30s);
  }
  // A gap above 30s shows that the jitter is applied after the cap, so a delay may come close to
  // 36s.
  EXPECT_THAT(gaps(), testing::AllOf(testing::SizeIs(79), testing::Contains(testing::Gt(30s))));
}

TEST_F(Failover, TimeoutOnAGlobalHostSkipsTheOthersAndOneOnARegionalHostDoesNot) {
  script({Reply::stalledConnecting(), Reply::stalledConnecting()});
  createTicket();
  // After host 0 times out, hosts 1 and 2 are passed over. Host 3 times out too, but only leads on
  // to host 4.
  EXPECT_EQ(hostsTried(), "034");
  EXPECT_THAT(gaps(), ElementsAre(3s, 3s));

  script(std::vector(3, Reply::stalledConnecting()));
  createTicket();
  // Starts at host 4, which answered last. Hosts 4 and 5 each lead to the next one, and the
  // timeout on host 0 again jumps to host 3.
  EXPECT_EQ(hostsTried(), "4503");
}

TEST_F(Failover, OnlyTheLastHostGetsTheWholeTimeout) {
  always(Reply::stalledAnswering());
  EXPECT_EQ(ticketError(1min), "transport -1001");
  ASSERT_EQ(hostsTried(), "0345");
  EXPECT_THAT(gaps(), ElementsAre(8s, 8s, 8s));
  // The hosts before it are cut off after 8s to leave time for others. With none left to try, the
  // last one gets the full 10s and no separate limit for connecting.
  EXPECT_EQ(http.attempts[3].timeout, 10s);
  EXPECT_EQ(http.attempts[3].connectTimeout, std::nullopt);
}

TEST_F(Failover, NoTimeoutSettingLetsARunOutlastItsBudget) {
  for (const std::int64_t timeout : {INT64_MIN, 0L, 10'000L, INT64_MAX}) {
    config.timeout = timeout;
    QuorrinApi api(config, apiServices());
    always(Reply::stalledAnswering());
    const Instant deadline = runtime.now() + 15s;
    EXPECT_THROW(runtime.run(api.createTicket("", "", std::nullopt, deadline)), TransportError);
    // Whatever the setting, the first host takes 8s and host 3 gets the remaining 7s, so the run
    // ends exactly on its deadline.
    EXPECT_EQ(runtime.now(), deadline) << timeout;
    EXPECT_EQ(hostsTried(), "03") << timeout;
  }
}

TEST_F(Failover, NativeVerifyGivesUpAfterFifteenSeconds) {
  const auto ticket = createTicket();
  config.timeout = 0;
  // The ticket above already made the shared client, so the changed timeout needs a client of its
  // own.
  QuorrinApi patient(config, apiServices());
  always(Reply::stalledConnecting());
  EXPECT_THROW(runtime.run(patient.nativeVerify({ticket.ticketId, "7", "", "", ticket.ephemeralKey})),
               TransportError);
  EXPECT_EQ(runtime.now() - http.attempts.at(0).at, 15s);
}

TEST_F(Failover, LessThanASecondStartsNoAttempt) {
  // No attempt was made, so there is no earlier error to give.
  EXPECT_EQ(ticketError(999ms), "Unknown error");
  EXPECT_EQ(hostsTried(), "");
}

// A ticket request may be repeated even if the service might have acted on it, whereas a
// verification is repeated only after failures such as a refused connection or a 503. A 429 or a
// "blocked" refusal ends both at once.
TEST_F(Failover, WhatEndsARunDependsOnWhetherTheRequestMayBeReplayed) {
  const struct {
    Reply reply;
    bool ticketIsRetried;
    bool verifyIsRetried;
  } cases[] = {
      {Reply::refused(), true, true},
      {Reply::stalledConnecting(), true, true},
      {TransportError(Code::connectionLost, "", false), true, true},
      {TransportError(Code::notConnectedToInternet, "", true), true, true},
      {HttpResponse{503}, true, true},
      {HttpResponse{404}, true, true},
      {Reply::dropped(), true, false},
      {Reply::stalledAnswering(), true, false},
      {HttpResponse{504}, true, false},
      {HttpResponse{524}, true, false},
      {HttpResponse{200, {}, "<html>"}, true, false},
      {HttpResponse{200, {}, "[]"}, true, false},
      {refusal(500, "internal"), true, false},
      {refusal(403, "blocked"), false, false},
      {HttpResponse{429}, false, false},
      {HttpResponse{200, {}, R"({"code": 429, "error": "json_invalid"})"}, false, false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(&row - cases);
    script({row.reply});
    EXPECT_EQ(ticketError() == "no error", row.ticketIsRetried);
    EXPECT_EQ(http.attempts.size(), row.ticketIsRetried ? 2 : 1);

    // The one scripted reply is used up, so this reaches the service. It must come before the next
    // script(), or it would take the reply meant for the verification.
    const auto ticket = createTicket();
    script({row.reply});
    EXPECT_EQ(verifyError(ticket) == "no error", row.verifyIsRetried);
    EXPECT_EQ(http.attempts.size(), row.verifyIsRetried ? 2 : 1);
  }
}

TEST_F(Failover, ARefusalKeepsItsHostAndItsExtrasUntilAnotherAnswerFails) {
  config.retry = "never";
  script({Reply::refused(), HttpResponse{429, {{"Retry-After", "4"}}}, Reply::dropped()});
  EXPECT_EQ(ticketError(), "HTTP error: 429");
  EXPECT_EQ(preferredHost.get(), std::nullopt);
  createTicket();
  // The 429 from host 1 ends the first run, and the next starts at that same host. The dropped
  // reply there is no answer, so the refusal's extras outlast it and the success on host 2.
  EXPECT_EQ(hostsTried(), "0112");
  EXPECT_EQ(api().errorExtras(QuorrinApiError::httpError(429)).value().retryAfter, 4);

  script({HttpResponse{503}});
  createTicket();
  EXPECT_FALSE(api().errorExtras(QuorrinApiError::httpError(429)));
}

TEST_F(Failover, ACancelledRunEndsAtOnce) {
  for (const Reply& reply : {Reply::refused(), Reply::stalledConnecting(), Reply::stalledAnswering()}) {
    always(reply);
    std::stop_source stop;
    const Instant cancelledAt = runtime.now() + 900ms;
    // At 900ms the run is in its 1s delay, still connecting, or waiting for an answer, depending
    // on the reply.
    runtime.main().postAfter(900ms, [&] { stop.request_stop(); });
    EXPECT_THROW(runtime.run(ticketTask(), stop.get_token()), Cancelled);
    EXPECT_EQ(runtime.now(), cancelledAt);
    EXPECT_EQ(hostsTried(), "0");
  }
}

TEST_F(Failover, ARunThatIsCancelledAsItsAnswerArrivesLeavesNothingBehind) {
  FailoverRunner runner(config, runtime, preferredHost, DebugLog(host, false));
  std::stop_source stop;
  const auto refusedLate = [&](const Attempt&, std::int64_t) -> Task<Json> {
    stop.request_stop();
    checkStatus({503});
    // Not reached, as checkStatus() throws, but the co_return is what makes this lambda a
    // coroutine.
    co_return Json();
  };
  EXPECT_THROW(runtime.run(runner.withFailover({"", {runtime.now() + 15s}}, refusedLate), stop.get_token()),
               Cancelled);
  EXPECT_FALSE(runner.errorExtras(QuorrinApiError::httpError(503)));
}

TEST_F(Failover, ACancellationFromWithinAnAttemptEndsEvenARunThatMayReplay) {
  FailoverRunner runner(config, runtime, preferredHost, DebugLog(host, false));
  int attempts = 0;
  const auto cancelledInside = [&](const Attempt&, std::int64_t) -> Task<Json> {
    ++attempts;
    // No stop was requested here. The exception alone must end the run, though the policy allows
    // other failures to be replayed.
    throw Cancelled();
    co_return Json();
  };
  const FailoverPolicy policy{.budget = {runtime.now() + 15s}, .replayAllowed = true};
  EXPECT_THROW(runtime.run(runner.withFailover(policy, cancelledInside)), Cancelled);
  EXPECT_EQ(attempts, 1);
}

TEST_F(Failover, ACancelledRunDoesNotSendTheNextBackToTheFirstHost) {
  script({Reply::stalledConnecting()});
  createTicket();

  std::stop_source stop;
  stop.request_stop();
  // With no budget and a stop already requested, this run makes no attempt. It must not count as
  // one that found no host, which would send the next run to host 0 instead of host 3.
  EXPECT_THROW(runtime.run(ticketTask(0s), stop.get_token()), Cancelled);
  createTicket();
  EXPECT_EQ(hostsTried(), "033");
}

TEST_F(Failover, OverlappingRunsKeepToTheirOwnHostsAndTimeouts) {
  // Both runs draw on these replies in order of arrival: the first run takes the first and third,
  // at 0s and 2s, the second run the others.
  script({Reply::refused(), Reply::stalledConnecting(), Reply::refused(), Reply::refused()});
  config.retryDelay = 2000;
  const auto first = spawn(runtime.background(), ticketTask(1min));
  runtime.advance(500ms);
  createTicket(5s);
  runtime.wait(first);

  // The first run's three attempts on host 0, and between them the second's on hosts 0, 3 and 4.
  ASSERT_EQ(hostsTried(), "000340");
  // The second run began at 0.5s with 5s to spend and reaches host 3 at 3.5s, which leaves 2s. The
  // first run, with a minute to spend, still gets the usual 8s.
  EXPECT_EQ(http.attempts[3].timeout, 2s);
  EXPECT_EQ(http.attempts[5].timeout, 8s);
}

}  // namespace
}  // namespace quorrin
