#include "platform/crypto.h"
#include "sdk/support/encoding.h"
#include "tests/sdk/api/api_fixture.h"

namespace quorrin {
namespace {

using standin::kIntegrityPath;
using standin::kNativeChallengePath;
using standin::Proof;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr const char* kReport = R"({"b": 1, "a": 2})";

class Submissions : public ApiTest {
 protected:
  Submissions() {
    service.configure({.interaction = standin::Interaction::atOnce, .integrity = true});
    ticket = createTicket();
    script({});
  }

  /// A reporter or a responder that blocks for `time`.
  IntegrityReporter taking(Duration time) {
    return [this, time](const std::string&, const std::string&) {
      runtime.advance(time);
      return std::optional<std::string>(kReport);
    };
  }

  /// Both give the time that the submission took.
  Duration submitIntegrity(IntegrityReporter reporter = saying(kReport)) {
    return timed(api().submitIntegrity(ticket, std::move(reporter)));
  }
  Duration submitChallenge(QuorrinNativeChallenge::Responder responder = saying("{}")) {
    return timed(api().submitNativeChallenge(ticket, "device-1", std::move(responder)));
  }

  TicketResponse ticket;

 private:
  Duration timed(Task<> task) {
    const Instant start = runtime.now();
    Instant end;
    const auto ended = spawn(runtime.background(), std::move(task));
    // Not the time after the wait, which includes the rest of a blocking reporter's.
    ended.then([&](auto) { end = runtime.now(); });
    runtime.wait(ended);
    return end - start;
  }
};

TEST_F(Submissions, TheServiceAcceptsTheNativeCoresAnswerAndNothingIsLogged) {
  submitChallenge(QuorrinNativeChallenge::nativeResponder);
  EXPECT_EQ(lastArrival(kNativeChallengePath).nativeChallenge, Proof::valid);

  service.answerWith(kNativeChallengePath, {{"code", 1}});
  submitChallenge();
  EXPECT_FALSE(lastArrival(kNativeChallengePath).request.headers.contains("X-Captcha-Comp"));
  EXPECT_THAT(host.printed, IsEmpty());
}

TEST_F(Submissions, TheResponderIsToldOfTheDeviceOnlyWhenThereIsOne) {
  std::vector<Json> contexts;
  const auto responder = [&](const std::string&, const std::string& context) {
    contexts.push_back(Json::parse(context));
    return std::nullopt;
  };
  runtime.run(api().submitNativeChallenge(ticket, "", responder));
  submitChallenge(responder);

  Json expected = {
      {"platform", "ios"}, {"ticket", ticket.ticketId}, {"ver", "1.2.0"}, {"arch", "x86_64-simulator"}};
  EXPECT_EQ(contexts.at(0), expected);
  expected["device_id"] = "device-1";
  EXPECT_EQ(contexts.at(1), expected);
  EXPECT_THAT(http.attempts, IsEmpty());
}

TEST_F(Submissions, TheReportGoesOutSignedAndIsAttestedWhenThePlanAllows) {
  ticket.integ = Json::object();
  submitIntegrity();
  EXPECT_EQ(lastArrival(kIntegrityPath).body["integ"], Json({{"a", 2}, {"b", 1}}));
  EXPECT_EQ(attestation.keys.count + attestation.tokens.count, 0);

  host.printed.clear();
  allowOnly("app.attest");
  submitIntegrity();

  const auto arrival = lastArrival(kIntegrityPath);
  EXPECT_EQ(arrival.deviceSignature, Proof::valid);
  EXPECT_EQ(arrival.body["ts"], epochSeconds(runtime.wallTime()));
  EXPECT_EQ(arrival.body["integ"]["attest"]["attestation"],
            encodeBase64("attestation|key-1|" + crypto::sha256(ticket.ticketId)));
  EXPECT_TRUE(logged("Integrity report (need_interaction) (keys: a,attest,b)"));
  EXPECT_TRUE(logged("Integrity submit status: accepted"));

  service.answerWith(kIntegrityPath, {{"code", 0}});
  submitIntegrity();
  EXPECT_TRUE(logged("Integrity submit status: ?"));
}

TEST_F(Submissions, NoWorkIsDoneForATicketThatDoesNotAskOrCannotSeal) {
  const TicketResponse sound = ticket;
  const std::function<void()> changes[] = {
      [&] { ticket.ticketId = ""; },
      [&] { ticket.ephemeralKey = ""; },
      [&] { ticket.ephemeralKey.reset(); },
      [&] { ticket.nchal.reset(), ticket.integ.reset(); },
      [&] { ticket.nchal.reset(), ticket.needInteraction = false; },
  };
  for (const auto& change : changes) {
    ticket = sound;
    change();
    EXPECT_EQ(submitIntegrity(taking(1s)) + submitChallenge(taking(1s)), 0s) << "row " << &change - changes;
  }
  EXPECT_THAT(host.printed, IsEmpty());
}

TEST_F(Submissions, NothingIsSentWithoutAnAnswerInTimeOrAKeyThatSeals) {
  EXPECT_EQ(submitChallenge(taking(1min)), 3s);
  EXPECT_EQ(submitChallenge(taking(2960ms)), 2960ms);
  EXPECT_EQ(submitIntegrity(taking(1min)), 1500ms);
  ticket.ephemeralKey = "not hexadecimal";
  submitChallenge();
  submitIntegrity();

  EXPECT_THAT(http.attempts, IsEmpty());
  EXPECT_THAT(host.printed,
              ElementsAre("[QuorrinApi] Integrity report unavailable (need_interaction), skipped",
                          "[QuorrinApi] Integrity submit: sealing failed, skipped"));
}

TEST_F(Submissions, ALaneTriesEachHostOnceUntilTheServiceHasSpoken) {
  const std::pair<std::vector<Reply>, const char*> cases[] = {
      {{HttpResponse{503}, HttpResponse{429}, Reply::dropped(), HttpResponse{200, {}, "<html>"}}, "01234"},
      {{HttpResponse{500, {}, R"({"error": "internal"})"}}, "0"},
      {{TransportError(TransportError::Code::timedOut, "", false)}, "03"},
      {std::vector(10, Reply::refused()), "012345"},
  };
  for (const auto& [replies, hosts] : cases) {
    script(replies);
    submitChallenge();
    EXPECT_EQ(hostsTried(), hosts);
    script(replies);
    submitIntegrity();
    EXPECT_EQ(hostsTried(), hosts);
  }
  EXPECT_TRUE(logged("Integrity submit failed (ignored)"));
}

TEST_F(Submissions, ALaneEndsWithItsBudgetOrWhenCancelled) {
  always(Reply::stalledAnswering());
  EXPECT_EQ(submitChallenge(taking(1s)), 3s);
  EXPECT_EQ(submitIntegrity(taking(1s)), 2500ms);
  EXPECT_TRUE(logged("Integrity submit failed (ignored)"));

  std::stop_source stop;
  runtime.main().postAfter(100ms, [&] { stop.request_stop(); });
  runtime.run(api().submitNativeChallenge(ticket, ""), stop.get_token());
  EXPECT_EQ(hostsTried(), "000");
}

TEST_F(Submissions, ALaneStartsAtTheCurrentHostAndLeavesTheRequestsMemoryAlone) {
  script({Reply::stalledConnecting(), HttpResponse{429, {{"Retry-After", "4"}}}});
  ticketError();

  script({HttpResponse{429, {{"Retry-After", "9"}}}});
  submitChallenge();
  EXPECT_EQ(api().errorExtras(QuorrinApiError::httpError(429)).value().retryAfter, 4);
  EXPECT_EQ(preferredHost.get(), settings::kApiHosts[0]);
  createTicket();
  EXPECT_EQ(hostsTried(), "343");
}

}  // namespace
}  // namespace quorrin
