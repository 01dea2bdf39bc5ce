/*
 * Fixes the decisions that follow from an error: its class, whether a retry makes sense, whether
 * another server may be asked, and how long to wait. Most tests are tables of codes or raw values
 * with the expected answer. Error codes come first, then the offline policy, then the hints for
 * retries that come from the service and the page.
 */
#include <gtest/gtest.h>
#include <quorrin/error.h>

#include "sdk/public/error_codes.h"
#include "sdk/public/offline_policy.h"
#include "sdk/public/retry_hints.h"

namespace quorrin {
namespace {

using QuorrinOfflinePolicy::FailureKind;

TEST(ErrorTest, ClassAndRetryabilityFollowFromTheCode) {
  const struct {
    const char* code;
    const char* errorClass;
    bool retryable;
    // Differs from the column before it only for `server_token_required`: a provider can supply a
    // missing token, but it cannot mend one that belongs to another app.
    bool retryableWithProvider;
  } cases[] = {
      {"", "network", true, true},
      {"never_heard_of", "network", true, true},
      {"quota_exceeded", "network", true, true},
      {"not_initialized", "config", false, false},
      {"app_disabled", "config", false, false},
      {"unsupported_browser_crypto", "config", false, false},
      {"ip_blocked", "blocked", false, false},
      {"qps_exceeded", "rate_limit", true, true},
      {"server_token_required", "server_token", false, true},
      {"server_token_app_mismatch", "server_token", false, false},
      {"verify_failed", "business", true, true},
      {"clock_skew_too_large", "clock_skew", true, true},
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.code);
    const QuorrinError error(expected.code, "message");
    EXPECT_EQ(error.errorClass(), expected.errorClass);
    EXPECT_EQ(error.retryable(), expected.retryable);
    EXPECT_EQ(QuorrinErrorCodes::isRetryable(expected.code, true), expected.retryableWithProvider);
  }
}

TEST(ErrorTest, ACopyKeepsAGivenClassAndNeverCountsBelowOne) {
  // The code alone would give the class "blocked"; the class given here, "business", must survive
  // the copy. The attempt of -3 is raised to 1.
  const QuorrinError error("ip_blocked", "old", "{}", true, 0, "why", "business", 4, false);
  const QuorrinError copy = copyForAttempt(error, "new", -3, true);
  EXPECT_EQ(std::tuple(copy.message(), copy.errorClass(), copy.attempt(), copy.willRetry(),
                       copy.retryAfterSeconds()),
            std::tuple("new", "business", 1, true, 0));
  // Zero seconds is a real delay and is kept above, so -1 stands for no delay given.
  EXPECT_EQ(QuorrinError("code", "message").retryAfterSeconds(), -1);
}

TEST(ApiErrorTest, NamesItselfByTheServicesCodeWhenThereIsOne) {
  const auto texts = [](const QuorrinApiError& error) { return error.code() + " | " + error.description(); };
  EXPECT_EQ(texts(QuorrinApiError::apiError(7, "No", "nope")), "nope | [7/nope] No");
  // Without a code from the service the number becomes part of the name, even a negative one.
  EXPECT_EQ(texts(QuorrinApiError::apiError(-1, "No", {})), "api_-1 | [-1] No");
  EXPECT_EQ(texts(QuorrinApiError::httpError(503)), "http_503 | HTTP error: 503");
  EXPECT_EQ(texts(QuorrinApiError::invalidResponse()), "invalid_response | Invalid response format");
}

// The two questions are answered separately. A 429 with `json_invalid` is transient, yet no other
// server is asked; a plain 404 is a client error, yet the next server may be tried.
TEST(OfflinePolicyTest, TellsDefiniteAnswersFromOutages) {
  const auto api = [](int number, std::optional<std::string> code) {
    return QuorrinApiError::apiError(number, "", std::move(code));
  };
  const struct {
    QuorrinApiError error;
    bool mayTryNextServer;
    FailureKind kind;
  } cases[] = {
      {QuorrinApiError::httpError(404), true, FailureKind::clientError},
      {QuorrinApiError::httpError(502), true, FailureKind::transient},
      {QuorrinApiError::invalidResponse(), true, FailureKind::transient},
      {QuorrinApiError::unknown(), true, FailureKind::transient},
      {api(429, {}), false, FailureKind::clientError},
      {api(429, "json_invalid"), false, FailureKind::transient},
      {api(200, "json_invalid"), true, FailureKind::transient},
      {api(502, ""), true, FailureKind::transient},
      {api(400, "never_heard_of"), false, FailureKind::clientError},
      {api(503, "replay_detected"), false, FailureKind::clientError},
      {api(503, "verify_failed"), true, FailureKind::verificationFailure},
      {api(400, "ticket_expired"), false, FailureKind::verificationFailure},
      {api(403, "quota_exceeded"), false, FailureKind::policyRejection},
      {api(-1, "encrypt_failed"), false, FailureKind::policyRejection},
  };
  for (const auto& expected : cases) {
    SCOPED_TRACE(expected.error.description());
    EXPECT_EQ(QuorrinOfflinePolicy::mayTryNextServer(expected.error), expected.mayTryNextServer);
    EXPECT_EQ(QuorrinOfflinePolicy::classify(expected.error), expected.kind);
  }
  // An exception of another type than the API error counts as transient.
  EXPECT_EQ(QuorrinOfflinePolicy::classify(JsonError()), FailureKind::transient);
}

TEST(OfflinePolicyTest, ARefusalIsNeverReportedAsTheServiceBeingOnline) {
  // A refusal with this reason would contradict itself, so it is replaced just like an empty one.
  EXPECT_EQ(QuorrinOfflinePolicy::refusalReason("service_online"), "network_error");
  EXPECT_EQ(QuorrinOfflinePolicy::refusalReason(""), "network_error");
  EXPECT_EQ(QuorrinOfflinePolicy::refusalReason("http_503"), "http_503");
}

TEST(RetryHintsTest, TheBodysDelayIsRoundedUpAndTheHeaderStandsInForAnUnusableOne) {
  // Differs from all the delays in the table, so a result of 77 shows that the header was used.
  constexpr int kHeader = 77;
  const std::pair<const char*, std::int64_t> cases[] = {
      {"2.1", 3},
      {"true", 1},
      {R"(" 4 ")", 4},
      {R"("+1e1")", 10},
      {R"("0x1.8p1")", 3},
      {"-0.0", 0},
      {"-1", kHeader},
      {"-0.5", kHeader},
      {"1e19", kHeader},
      {R"("\n4")", kHeader},
      {"[4]", kHeader},
      {R"("inf")", kHeader},
      {R"("nan")", kHeader},
      {R"("4s")", kHeader},
      {R"("--4")", kHeader},
  };
  for (const auto& [value, seconds] : cases) {
    // The header itself has a blank and a plus sign in front, and both are allowed.
    const Json body{{"retry_after", *parseJson(value)}};
    EXPECT_EQ(parseRetryAfter(body, " +77"), seconds) << value;
  }
  for (const char* header :
       {"", "+", "1.5", "-1", "+-0", "1 0", "9223372036854775808", "Wed, 21 Oct 2026 07:28:00 GMT"}) {
    EXPECT_EQ(parseRetryAfter({}, header), std::nullopt) << header;
  }
}

TEST(RetryHintsTest, ThePagesHintsCountOnlyInTheirOwnTypes) {
  // The code by itself allows a retry, so the answer shows that the number 0 is taken as a no. The
  // number 2 is not taken as a yes.
  EXPECT_FALSE(boolOption(Json(0), "verify_failed", false));
  EXPECT_TRUE(boolOption(Json(true), "ip_blocked", false));
  EXPECT_FALSE(boolOption(Json(2), "ip_blocked", false));
  // Rounded up like the service's delay, but `true` is no number here, whereas the body's delay
  // reads it as 1.
  EXPECT_EQ(intOption(Json(0.2)), 1);
  EXPECT_EQ(intOption(Json("12")), 12);
  EXPECT_EQ(intOption(Json(true)), std::nullopt);
  EXPECT_EQ(intOption(Json(-3)), std::nullopt);
}

}  // namespace
}  // namespace quorrin
