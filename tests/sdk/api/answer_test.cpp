/*
 * Checks how an HTTP response becomes either a decoded answer or a failure with extras, and what
 * of a body may reach the log or the user. The status is judged before the body is decoded, and
 * both steps report a refusal as the same exception type. The extras stay apart from the error and
 * are matched to it again later.
 */
#include "sdk/api/answer.h"

#include <gmock/gmock.h>

#include "sdk/public/native_strings.h"
#include "testing/fakes/fake_host.h"
#include "tests/sdk/api/errors.h"

namespace quorrin {
namespace {

constexpr auto kNone = std::nullopt;

// Runs both checks in the order they need and gives nothing when the answer is accepted. Other
// exceptions, such as JsonError, pass through to the test.
std::optional<FailedAnswer> failureOf(const HttpResponse& response) {
  try {
    checkStatus(response);
    decodeAnswer(response.body);
  } catch (const FailedAnswer& failure) {
    return failure;
  }
  return kNone;
}

TEST(Answer, ARefusalGivesItsErrorAndItsExtras) {
  const HttpHeaders retryAfter = {{"retry-after", "10"}};
  // Extras are listed as error name, status, retry delay and reason. An empty error or reason
  // counts as none, and a delay in the body beats the header: 3 wins over 10. With a status of 403
  // the description shows 403 and not the body's code 7. A status of 200 ignores the header, and
  // there "msg" goes before "message".
  const struct {
    HttpResponse response;
    const char* description;
    QuorrinErrorExtras extras;
  } cases[] = {
      {{503, retryAfter, ""}, "HTTP error: 503", {kNone, 503, 10}},
      {{502, {}, "<html>"}, "HTTP error: 502", {kNone, 502}},
      {{204, {}, R"({"code": 0})"}, "HTTP error: 204", {kNone, 204}},
      {{400, {}, R"({"msg": "m", "error": "", "reason": "r"})"}, "HTTP error: 400", {kNone, 400, kNone, "r"}},
      {{429, retryAfter, R"({"error": "e", "retry_after": 3})"}, "[429/e] HTTP 429", {"e", 429, 3}},
      {{403, {}, R"({"code": 7, "error": "e", "message": "n"})"}, "[403/e] n", {"e", 403}},
      {{200, retryAfter, R"({"code": "0"})"}, "[-1] Unknown error", {kNone, 200}},
      {{200, {}, R"({"code": 7, "msg": "m", "message": "n", "error": ""})"}, "[7] m", {kNone, 200}},
      {{200, {}, R"({"code": 7, "message": "n", "error": "e", "retry_after": 3, "reason": ""})"},
       "[7/e] n",
       {"e", 200, 3}},
  };
  for (const auto& [response, description, extras] : cases) {
    const auto failure = failureOf(response);
    ASSERT_TRUE(failure) << description;
    EXPECT_EQ(failure->description(), description);
    EXPECT_EQ(failure->extras(), extras) << description;
    EXPECT_TRUE(extras.belongsTo(*failure)) << description;
  }
  // A numeric code of 0 means success even when an error name is present.
  EXPECT_FALSE(failureOf({200, {}, R"({"code": 0, "error": "e"})"}));
}

TEST(Answer, ExtrasBelongToNoOtherError) {
  const QuorrinErrorExtras ofStatus{kNone, 503};
  // With an error name, the name alone decides: the same 503 without it does not match, and a
  // different number with it does.
  const QuorrinErrorExtras ofCode{"e", 503};
  EXPECT_FALSE(ofStatus.belongsTo(QuorrinApiError::httpError(500)));
  EXPECT_FALSE(ofStatus.belongsTo(QuorrinApiError::invalidResponse()));
  EXPECT_FALSE(ofCode.belongsTo(QuorrinApiError::httpError(503)));
  EXPECT_FALSE(ofCode.belongsTo(QuorrinApiError::apiError(503, "m", kNone)));
  EXPECT_TRUE(ofCode.belongsTo(QuorrinApiError::apiError(1, "m", "e")));
}

TEST(Answer, ABodyThatIsNoObjectIsAnErrorHoweverHostile) {
  // Nested 200,000 levels deep, enough to exhaust the stack of a parser that recurses without a
  // limit.
  const std::string deep =
      R"({"code":0,"data":)" + std::string(200'000, '[') + std::string(200'000, ']') + "}";
  for (const std::string& body : {std::string(), std::string("<html>"), deep}) {
    EXPECT_THROW(decodeAnswer(body), JsonError);
  }
  EXPECT_EQ(errorOf([] { decodeAnswer("[0]"); }), "Invalid response format");
  // A refusal's body is only read for details, so one that cannot be parsed leaves the plain
  // status error.
  EXPECT_EQ(errorOf([&] { checkStatus({500, {}, deep}); }), "HTTP error: 500");
}

TEST(Answer, AHugeMessageIsSanitised) {
  // The address runs on for more than a million characters without a break.
  const Json answer = {{"code", 1}, {"msg", "see https://example.com/" + std::string(1 << 20, 'a')}};
  const auto failure = failureOf({200, {}, answer.dump()});
  EXPECT_THAT(QuorrinNativeStrings::userMessage(failure.value()),
              testing::Not(testing::HasSubstr("example")));
}

// Body "a" parses, so secrets are masked by their decoded key at any depth, whatever the value's
// type, while "token" as a mere value stays. Bodies "b" and "c" do not parse: the text ends after
// the first masked value, or before a backslash, which could hide a key's name. Body "d" is not
// valid UTF-8 and prints nothing, hence three lines for four calls.
TEST(Answer, TheLogShowsNoKeyAndNoToken) {
  FakeHost host;
  const DebugLog log(host, true, "");
  logBody(log, "a", R"({"data":{"ek":{"x":1},"list":[{"pass_token":"s"}],"\u0074oken":5,"ttl":"token"}})");
  logBody(log, "b", R"({"ticket":"t","token" : "s","ephemeral_key":"cut sho)");
  logBody(log, "c", R"({"ttl":1,"e\u006b":"s",)");
  logBody(log, "d", "\xff is no text");
  EXPECT_THAT(host.printed,
              testing::ElementsAre(
                  R"(a: {"data":{"ek":"***","list":[{"pass_token":"***"}],"token":"***","ttl":"token"}})",
                  R"(b: {"ticket":"t","token":"***")", R"(c: {"ttl":1,"e)"));
}

}  // namespace
}  // namespace quorrin
