#include "tests/sdk/client/client_fixture.h"

namespace quorrin {
namespace {

using InvisiblePathTest = ClientFixture;
using standin::Proof;

Json answer(const Json& data) { return {{"code", 0}, {"data", data}}; }

Json newPuzzle(int bits) {
  return answer({{"status", "need_new_pow"}, {"pow_challenge", {{"prefix", "again"}, {"bits", bits}}}});
}

TEST_F(InvisiblePathTest, PassesWithEveryProofAndAnswersTheNativeChallengeFirst) {
  verify();

  const auto arrivals = service.arrivals();
  ASSERT_EQ(arrivals.size(), 3);
  EXPECT_EQ(arrivals[0].registration, Proof::valid);
  EXPECT_EQ(arrivals[1].nativeChallenge, Proof::valid);
  EXPECT_EQ(arrivals[2].work, Proof::valid);
  EXPECT_EQ(arrivals[2].deviceSignature, Proof::valid);
  EXPECT_EQ(app->result->passToken(), arrivals[2].answer["data"]["token"]);
  EXPECT_EQ(app->result->challengeId(), arrivals[2].answer["data"]["challenge_id"]);
  EXPECT_FALSE(app->result->isOffline() || app->result->isClientOnly());
}

TEST_F(InvisiblePathTest, APassWithoutATokenOrALifetimeIsDeliveredAndNeverExpires) {
  const struct {
    Json data;
    std::int64_t ttl;
  } cases[] = {
      {{{"status", "pass"}}, 300},
      {{{"status", "pass"}, {"token", "t"}, {"ttl", 0}}, 0},
  };
  for (const auto& expected : cases) {
    service.answerWith(kVerifyPath, answer(expected.data));
    verify();
    runtime.advance(48h);
    EXPECT_EQ(app->calls.back(), "success");
    EXPECT_EQ(app->result->ttl(), expected.ttl);
  }
  EXPECT_THAT(app->calls, ElementsAre("success", "success"));
}

TEST_F(InvisiblePathTest, EveryDeadEndHasItsError) {
  const struct {
    Json ticketPatch;
    std::vector<Json> answers;
    const char* code;
    const char* message;
  } cases[] = {
      {{{"pow_challenge", nullptr}}, {}, "no_pow", "No PoW challenge"},
      {{{"pow_challenge", {{"bits", 257}}}}, {}, "pow_failed", "PoW computation failed"},
      {Json::object(), {answer({{"status", "PASS"}})}, "verify_failed", "Verification failed"},
      {Json::object(), {answer({{"message", "No: https://a.example/why"}})}, "verify_failed", "No"},
      {Json::object(), {answer({{"status", "need_new_pow"}})}, "no_pow_retry", "No PoW challenge for retry"},
      {Json::object(), {newPuzzle(257)}, "pow_retry_failed", "PoW failed during retry"},
      {Json::object(), {{{"code", 0}}}, "invalid_response", "Invalid response format"},
      {Json::object(), {newPuzzle(1), {{"code", 0}}}, "verify_retry_error", "Invalid response format"},
      {Json::object(),
       {newPuzzle(1), {{"code", 4}, {"error", "ticket_expired"}, {"msg", "Late"}}},
       "ticket_expired",
       "Late"},
  };
  for (const auto& expected : cases) {
    service.patchAnswer(kTicketPath, {{"data", expected.ticketPatch}});
    for (const Json& document : expected.answers) service.answerWith(kVerifyPath, document);
    verify();
    EXPECT_EQ(app->calls.back(), std::string("failure ") + expected.code);
    EXPECT_EQ(client.getLastError()->message(), expected.message);
  }
}

TEST_F(InvisiblePathTest, SolvesAnyNumberOfNewPuzzlesWithoutGrowingAndReportsIntegrityOnce) {
  constexpr int kRounds = 300;
  service.configure({.integrity = true});
  service.answerWith(kVerifyPath, newPuzzle(2), kRounds);
  std::vector<const void*> stackAtEachRound;
  std::size_t mostTasks = 0;
  http.handler = [&, next = http.handler](const HttpRequest& request) {
    if (request.url.ends_with(kVerifyPath)) stackAtEachRound.push_back(__builtin_frame_address(0));
    mostTasks = std::max(mostTasks, runtime.liveTasks());
    return next(request);
  };
  verify();

  EXPECT_THAT(app->calls, ElementsAre("success"));
  ASSERT_EQ(stackAtEachRound.size(), kRounds + 1);
  EXPECT_EQ(stackAtEachRound.back(), stackAtEachRound[1]);
  EXPECT_LT(mostTasks, 10);
  EXPECT_EQ(std::ranges::count(host.printed, "[QuorrinApi] Integrity report unavailable, omitted"), 1);
}

TEST_F(InvisiblePathTest, AStalledNativeChallengeCostsOnlyItsDeadline) {
  faults.emplace(standin::kNativeChallengePath, FakeHttp::Reply::stalledAnswering());
  verify();
  EXPECT_THAT(app->calls, ElementsAre("success"));
  EXPECT_EQ(runtime.elapsed(), 3s);
}

TEST_F(InvisiblePathTest, ALostVerifyIsNotSentAgain) {
  faults.emplace(kVerifyPath, FakeHttp::Reply::dropped());
  verify();
  EXPECT_THAT(app->calls, ElementsAre("failure exception"));
  EXPECT_EQ(app->error->message(), "Network unavailable");
  EXPECT_EQ(runtime.elapsed(), 0s);
}

}  // namespace
}  // namespace quorrin
