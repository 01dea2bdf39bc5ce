// The integrity report and the native challenge: work that a ticket asks for, run against a deadline.

#include <gmock/gmock.h>

#include <stdexcept>

#include "sdk/device/integrity_report.h"
#include "sdk/device/native_challenge.h"
#include "testing/fakes/fake_host.h"
#include "testing/fakes/fake_runtime.h"
#include "testing/service/proofs.h"

namespace quorrin {
namespace {

using namespace QuorrinNativeChallenge;
using testing::ElementsAre;
using testing::Optional;
using Text = std::optional<std::string>;

/// Whatever holds for a reporter holds for a responder.
struct DeadlineWorkTest : testing::TestWithParam<std::string> {
  FakeRuntime runtime;

  // Runs the answer behind whichever of the two functions the parameter names, both with a limit
  // of 3 s. The wrapper copies the answer because the work can run after start has returned, when
  // the caller's temporary is gone.
  Promise<std::optional<Json>> start(const std::function<Text()>& answer) {
    const auto work = [answer](const std::string&, const std::string&) { return answer(); };
    if (GetParam() == "Reporter") return report(runtime, Json::object(), Json::object(), 3s, work);
    return respond(runtime, {"{}"}, "{}", 3s, work);
  }
};

// The parameter becomes the end of the test's name, so the values have to be unique and made of
// characters that a test name allows.
INSTANTIATE_TEST_SUITE_P(, DeadlineWorkTest, testing::Values("Reporter", "Responder"),
                         [](const auto& kind) { return kind.param; });

TEST_P(DeadlineWorkTest, OnlyAJsonObjectIsAnAnswer) {
  EXPECT_EQ(runtime.wait(start([] { return "{}"; })).value(), Json::object());
  // No text, empty text, JSON that is not an object, and JSON that is cut off.
  for (const Text& text : {Text(), Text(""), Text("[]"), Text("null"), Text("{")}) {
    EXPECT_FALSE(runtime.wait(start([text] { return text; })));
  }
  // An exception in the work must end as a missing answer and not escape through the runtime.
  EXPECT_FALSE(runtime.wait(start([]() -> Text { throw std::runtime_error("broken"); })));
  // The failures above are reported at once, without waiting for the limit.
  EXPECT_EQ(runtime.elapsed(), 0s);
}

TEST_P(DeadlineWorkTest, SlowWorkCostsOnlyTheLimitAndNeverTheMainThread) {
  std::optional<Duration> gaveUpAt;
  start([&] {
    EXPECT_FALSE(runtime.isMainThread());
    // The work itself moves the fake clock to 5 s, so the limit of 3 s falls due while the work is
    // still busy. If the late answer were taken instead, gaveUpAt would stay empty.
    runtime.advance(5s);
    return "{}";
  }).then([&](const std::optional<Json>& answer) {
    if (!answer) gaveUpAt = runtime.elapsed();
  });
  runtime.advance(1min);
  EXPECT_EQ(gaveUpAt, 3s);
}

TEST(IntegrityReportTest, TheReporterIsGivenTheRequestAndTheAppAsJson) {
  FakeRuntime runtime;
  FakeHost host;
  host.appIdentity.build = "";
  testing::MockFunction<Text(const std::string&, const std::string&)> reporter;
  // The text is compared exactly, so the order of the keys counts and the empty build must still
  // be there. WillOnce allows a single call: the second run below, whose nonce is not UTF-8, has
  // to fail before it reaches the reporter.
  EXPECT_CALL(reporter, Call(R"({"n":"1"})", R"({"build":"","bundle":"com.example.shop","ver":"3.1"})"))
      .WillOnce(testing::Return(R"({"ok":true})"));

  const auto run = [&](const Json& integ) {
    return runtime.wait(report(runtime, integ, appInfo(host), 1s, reporter.AsStdFunction()));
  };
  EXPECT_EQ(run({{"n", "1"}}).value(), Json({{"ok", true}}));
  EXPECT_FALSE(run({{"n", "\xFF"}}));
}

TEST(NativeChallengeTest, TheCoresAnswerSatisfiesTheService) {
  FakeRuntime runtime;
  const auto answerTo = [&](const Json& challenge) {
    // The ticket and the device named here are the same ones that the check below is given.
    const std::string context = R"({"platform":"ios","ticket":"t","device_id":"d"})";
    return runtime.wait(respond(runtime, Issued::parse(challenge).value(), context, 3s, nativeResponder))
        .value();
  };
  const Json item = {{"id", "1"}, {"kind", "rc"}, {"params", {{"s", std::string(32, 'a')}, {"k", 100}}}};
  const Json challenge = {
      {"v", 2}, {"n", std::string(32, 'b')}, {"b", 10'000}, {"items", Json::array({item})}};

  EXPECT_EQ(standin::checkNativeChallenge(challenge, "d", {{"ticket", "t"}, {"nchal", answerTo(challenge)}}),
            standin::Proof::valid);
  // A version alone is enough to parse as a challenge. The members it lacks are then answered with
  // an error object instead of with nothing.
  EXPECT_EQ(answerTo({{"v", 2}}), Json({{"v", 2}, {"err", "bad_request"}}));
}

TEST(NativeChallengeTest, OnlyVersionTwoIsAChallenge) {
  for (const char* text : {R"({"v":1})", R"({"v":"2"})", "{}", "[2]", "2", "not JSON"}) {
    EXPECT_FALSE(Issued::parse(parseJson(text))) << text;
  }
}

TEST(NativeChallengeTest, TheCoreDescribesItself) {
  const Json caps = {"seal", "unseal", "gzip", "pow", "rc_v1", "nchal_v2", "nchal_rc_v1"};
  EXPECT_EQ(nativeLibraryInfo(), Json({{"native_lib_version", "2.1.0"}, {"native_lib_caps", caps}}));
  // The offer follows from the list above: nchal_v2 becomes nchal@2 and nchal_rc_v1 becomes
  // nchal_rc@1, while rc_v1 has a version but the wrong beginning.
  EXPECT_THAT(capabilities(), ElementsAre("nchal@2", "nchal_rc@1"));
}

TEST(NativeChallengeTest, OneFlawRejectsAWholeCapabilityList) {
  // Builds a list of 32 entries, the most that is accepted. Entries are counted before duplicates
  // are dropped, so 33 times "a" is rejected below although one name would remain.
  std::string longest = "a";
  for (int count = 1; count < 32; ++count) longest += ",a";
  EXPECT_THAT(parseCaps(longest), Optional(ElementsAre("a")));
  EXPECT_THAT(parseCaps("b_1,a,b_1"), Optional(ElementsAre("b_1", "a")));

  for (const auto& text :
       std::vector<std::string>{"", "a,,b", "a,", "a,B", "a, b", std::string(33, 'a'), longest + ",a"}) {
    EXPECT_EQ(parseCaps(text), std::nullopt) << text;
  }
}

TEST(NativeChallengeTest, OnlyVersionedChallengesAreOffered) {
  // The version is the digits after the last "_v", so nchal_v1_v30 splits into nchal_v1 and 30.
  // The others have the wrong beginning, no version, no digits, or a letter after the digits.
  EXPECT_THAT(capabilities(parseCaps("rc_v1,nchal,nchal_v,nchal_v2b,nchal_v1_v30")),
              ElementsAre("nchal_v1@30"));
  // A list handed over directly has not been through parseCaps, so its entries are trimmed and
  // checked here as well.
  EXPECT_THAT(capabilities(std::vector<std::string>{" nchal_v2\t", "nchal-rc_v1", "nchal_Rc_v1"}),
              ElementsAre("nchal@2"));
  EXPECT_THAT(capabilities(std::nullopt), ElementsAre());
}

}  // namespace
}  // namespace quorrin
