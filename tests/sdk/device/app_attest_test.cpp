#include "sdk/device/app_attest.h"

#include <gmock/gmock.h>

#include "platform/crypto.h"
#include "sdk/support/encoding.h"
#include "testing/fakes/fake_attestation.h"
#include "testing/fakes/fake_runtime.h"
#include "testing/fakes/fake_storage.h"

namespace quorrin {
namespace {

struct AppAttestTest : testing::Test {
  FakeRuntime runtime;
  FakeStorage storage;
  FakeAttestation service{runtime};
  QuorrinAppAttest attest{runtime, service, storage};

  QuorrinAttestObjects collect(const char* challenge = "challenge") {
    return runtime.wait(attest.collect(challenge));
  }
  std::string token() { return decodeBase64(collect().deviceCheckToken.value_or("")).value(); }
  std::optional<Bytes> storedKeyId() { return storage.defaults().read("com.quorrin.sdk.attest_key_id"); }

  static std::string object(const std::string& kind, const char* challenge = "challenge") {
    return encodeBase64(kind + "|key-1|" + crypto::sha256(challenge));
  }
};

TEST_F(AppAttestTest, TheKeyIsMadeOnceAndAttestedOnceInEachProcess) {
  EXPECT_FALSE(attest.didAttest());
  EXPECT_EQ(collect().wireDictionary(), Json({{"key_id", "key-1"},
                                              {"attestation", object("attestation")},
                                              {"assertion", object("assertion")},
                                              {"devicecheck", encodeBase64("token-2")}}));
  EXPECT_TRUE(attest.didAttest());
  EXPECT_EQ(collect("next").wireDictionary(), Json({{"key_id", "key-1"},
                                                    {"assertion", object("assertion", "next")},
                                                    {"devicecheck", encodeBase64("token-1")}}));

  QuorrinAppAttest restarted(runtime, service, storage);
  EXPECT_EQ(runtime.wait(restarted.collect("challenge")).attestation, object("attestation"));
  EXPECT_EQ(service.keys.count, 1);
}

TEST_F(AppAttestTest, ASystemWithoutTheServicesGivesNothingAtOnce) {
  QuorrinAppAttest unsupported(runtime, systemAttestation(), storage);
  unsupported.prewarm();
  const auto objects = runtime.wait(unsupported.collect("challenge"));

  EXPECT_FALSE(objects.hasEvidence());
  EXPECT_EQ(objects.wireDictionary(), Json::object());
  EXPECT_EQ(runtime.elapsed(), 0s);
}

TEST_F(AppAttestTest, AFailedStepEndsTheGatheringAndIsTriedAgainNextTime) {
  service.tokens.fails = true;
  EXPECT_FALSE(collect("").hasEvidence());

  service.keys.fails = service.attestations.fails = service.assertions.fails = true;
  EXPECT_FALSE(collect().hasEvidence());
  EXPECT_EQ(storedKeyId(), std::nullopt);

  service.keys.fails = false;
  EXPECT_EQ(collect().wireDictionary(), Json({{"key_id", "key-2"}}));
  EXPECT_EQ(service.assertions.count, 0);
  EXPECT_FALSE(attest.didAttest());

  service.attestations.fails = false;
  const auto objects = collect();
  EXPECT_TRUE(objects.attestation && !objects.assertion);
}

TEST_F(AppAttestTest, TheBudgetIsASecondUntilTheKeyIsAttestedAndThenShorter) {
  service.assertions.delay = 1min;
  EXPECT_TRUE(collect().attestation);
  EXPECT_EQ(runtime.elapsed(), 1s);
  EXPECT_FALSE(collect().assertion);
  EXPECT_EQ(runtime.elapsed(), 1300ms);
  runtime.wait(attest.collect("challenge", 50ms));
  EXPECT_EQ(runtime.elapsed(), 1350ms);
}

TEST_F(AppAttestTest, EveryoneWaitsForTheSameKeyAndALateOneIsKeptUnattested) {
  service.keys.delay = 5s;
  attest.prewarm();
  EXPECT_FALSE(collect().keyId);
  EXPECT_FALSE(collect().keyId);
  runtime.advance(5s);

  EXPECT_EQ(service.attestations.count, 0);
  EXPECT_EQ(collect().keyId, "key-1");
  EXPECT_EQ(service.keys.count, 1);
}

TEST_F(AppAttestTest, AKeyWhoseAttestationCameTooLateIsGivenUp) {
  service.attestations.delay = 2s;
  EXPECT_FALSE(collect().attestation);
  EXPECT_EQ(storedKeyId(), "key-1");
  runtime.advance(2s);
  EXPECT_EQ(storedKeyId(), std::nullopt);
  EXPECT_FALSE(attest.didAttest());

  service.attestations.delay = 0s;
  EXPECT_EQ(collect().keyId, "key-2");
}

TEST_F(AppAttestTest, ACachedTokenIsUsedOnceAndOnlyWhileItIsFresh) {
  service.hasAppAttest = false;
  service.tokens.delay = 1s;
  attest.prewarm();
  runtime.advance(600s);
  EXPECT_EQ(token(), "token-1");
  EXPECT_EQ(token(), "");

  // That gathering's own token came late, and serves the next.
  runtime.advance(1s);
  EXPECT_EQ(service.tokens.count, 3);
  EXPECT_EQ(token(), "token-3");

  runtime.advance(601s);
  attest.prewarm();
  EXPECT_EQ(service.tokens.count, 4);
  EXPECT_EQ(token(), "");

  runtime.advance(1s);
  runtime.setWallTime(runtime.wallTime() - 1s);
  EXPECT_EQ(token(), "");
}

TEST(AttestChallengeTest, IsTheFirstTextThatTheTicketOffers) {
  EXPECT_EQ(attestChallenge(Json{{"nonce", "a"}, {"challenge", "b"}, {"n", "c"}}, "d"), "a");
  EXPECT_EQ(attestChallenge(Json{{"nonce", ""}, {"challenge", "b"}, {"n", "c"}}, "d"), "b");
  EXPECT_EQ(attestChallenge(Json{{"challenge", 1}, {"n", "c"}}, "d"), "c");
  EXPECT_EQ(attestChallenge({}, "d"), "d");
}

}  // namespace
}  // namespace quorrin
