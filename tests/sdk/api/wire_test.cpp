#include "sdk/api/wire.h"

#include <gmock/gmock.h>

#include "sdk/api/hosts.h"
#include "sdk/api/user_agent.h"
#include "testing/fakes/fake_host.h"
#include "tests/sdk/api/errors.h"

namespace quorrin {
namespace {

using testing::ElementsAre;

Json answerWith(const char* data) { return {{"data", Json::parse(data)}}; }
TicketResponse ticketFrom(const char* data) { return TicketResponse::fromAnswer(answerWith(data)); }

TEST(Wire, ATicketPrefersItsFirstNames) {
  const auto ticket = ticketFrom(R"({
    "ticket": "t", "ticket_id": "old", "ttl": 60, "expires_in": 1, "ephemeral_key": "k", "ek": "old",
    "verification_type": "slider", "display_type": "old", "need_interaction": true, "webview_url": "u",
    "webview_size": {"width": 0, "height": 2}, "pow_challenge": {"prefix": "p", "bits": 9, "algorithm": "a"},
    "bundle": {"manifest": "m", "sig": "s", "kid": "i"}, "integ": {"n": "x"}, "device": {"reattest": true},
    "nchal": {"v": 2}, "init_inline": {"webview_size": {"height": 4, "width": 3}}})");

  EXPECT_EQ(std::tie(ticket.ticketId, ticket.ttl, ticket.ephemeralKey, ticket.verificationType),
            std::tuple("t", 60, "k", "slider"));
  EXPECT_EQ(std::tie(ticket.webviewUrl, ticket.webviewWidth, ticket.webviewHeight), std::tuple("u", 0, 2));
  const PowChallenge& puzzle = ticket.powChallenge.value();
  EXPECT_EQ(std::tie(puzzle.prefix, puzzle.bits, puzzle.algorithm), std::tuple("p", 9, "a"));
  EXPECT_EQ(ticket.bundle, (QuorrinSignedBundle{"m", "s", "i"}));
  EXPECT_TRUE(ticket.device && ticket.nchal && ticket.needsIntegrity());
  EXPECT_EQ(std::tie(ticket.initInline, ticket.initInlineWidth, ticket.initInlineHeight),
            std::tuple(R"({"webview_size":{"height":4,"width":3}})", 3, 4));
}

TEST(Wire, AMemberOfTheWrongTypeCountsAsAbsent) {
  const auto ticket = ticketFrom(R"({
    "ticket": 1, "ticket_id": "t", "ttl": "60", "expires_in": 120, "ephemeral_key": null, "ek": "k",
    "display_type": "d", "need_interaction": 1, "webview_size": [1], "pow_challenge": {"bits": 1.5},
    "bundle": {"manifest": "m", "sig": "", "kid": "i"}, "integ": [], "init_inline": {"a": 1}})");

  EXPECT_EQ(std::tie(ticket.ticketId, ticket.ttl, ticket.ephemeralKey, ticket.verificationType),
            std::tuple("t", 120, "k", "d"));
  const PowChallenge& puzzle = ticket.powChallenge.value();
  EXPECT_EQ(std::tie(puzzle.prefix, puzzle.bits, puzzle.algorithm), std::tuple("", 0, "sha256"));
  EXPECT_FALSE(ticket.needInteraction || ticket.webviewWidth || ticket.bundle || ticket.integ ||
               ticket.initInline);
  EXPECT_EQ(ticketFrom("{}").ttl, 300);
  EXPECT_FALSE(ticketFrom(R"({"need_interaction": true, "init_inline": {}})").initInline);
  EXPECT_EQ(errorOf([] { ticketFrom("[]"); }), "Invalid response format");
}

TEST(Wire, AVerifyAnswerPrefersTheDisplayTypeAndDropsEmptySizes) {
  const auto response = NativeVerifyResponse::fromAnswer(answerWith(R"({
    "status": "s", "token": "t", "challenge_id": "c", "ttl": 5, "message": "m", "pow_challenge": {},
    "display_type": "d", "verification_type": "v", "webview_size": {"width": 0, "height": 2}})"));

  EXPECT_EQ(std::tie(response.status, response.token, response.challengeId, response.ttl, response.message),
            std::tuple("s", "t", "c", 5, "m"));
  EXPECT_EQ(std::tie(response.verificationType, response.webviewWidth, response.webviewHeight),
            std::tuple("d", std::nullopt, 2));
  EXPECT_TRUE(response.powChallenge);
  EXPECT_EQ(errorOf([] { NativeVerifyResponse::fromAnswer(Json::object()); }), "Invalid response format");
}

TEST(Wire, ASignedBundleComesBackFromItsStoredText) {
  const QuorrinSignedBundle bundle{"{\"id\": \"\\n\"}\n", "c2ln", "0a"};
  EXPECT_EQ(QuorrinSignedBundle::fromStoredText(bundle.jsonText()), bundle);
  EXPECT_FALSE(QuorrinSignedBundle::fromStoredText("{"));
}

TEST(UserAgent, NamesWhatIsKnownAndLeavesOutTheRest) {
  FakeHost host;
  host.appIdentity = {.name = "Demo App", .version = "3.1", .build = "42"};
  host.systemIdentity = {SystemVersion{17, 2, 1}, "23.2.0", "Phone(15;2)", "1490"};
  EXPECT_EQ(userAgent(host),
            "Demo%20App/42 CFNetwork/1490 Darwin/23.2.0 Quorrin/1.2.0 (ios 17.2.1; Phone 15 2; x64)");

  host.appIdentity.build = "";
  host.systemIdentity = {.version = SystemVersion{17, 0, 0}, .machine = "();"};
  EXPECT_EQ(userAgent(host), "Demo%20App (unknown version) Quorrin/1.2.0 (ios 17.0; x64)");

  host.appIdentity.name = "";
  host.variables["SIMULATOR_MODEL_IDENTIFIER"] = "Tablet\r\n1";
  EXPECT_EQ(userAgent(host), "Quorrin/1.2.0 (ios 17.0; Tablet  1; x64)");

  host.systemIdentity.version.reset();
  EXPECT_EQ(userAgent(host), "Quorrin/1.2.0 (ios; Tablet  1; x64)");
}

TEST(Hosts, ThePreferredHostComesFirstIfItIsOneOfThem) {
  EXPECT_THAT(rotatedHosts({"a", "b", "c", "d"}, "c"), ElementsAre("c", "d", "a", "b"));
  EXPECT_THAT(rotatedHosts({"a", "b"}, "x"), ElementsAre("a", "b"));
  EXPECT_THAT(rotatedHosts({"a", "b"}, std::nullopt), ElementsAre("a", "b"));
}

}  // namespace
}  // namespace quorrin
