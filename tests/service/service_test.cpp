// The SDK's own tests show that the stand-in accepts what is right. These show that it refuses what is not.

#include "testing/service/service.h"

#include <gtest/gtest.h>
#include <openssl/ec.h>
#include <openssl/x509.h>

#include "sdk/public/build_settings.h"
#include "testing/service/c_calls.h"

namespace quorrin::standin {
namespace {

class DeviceKey {
 public:
  std::string text() const {
    Bytes spki(91, 0);
    auto* cursor = out(spki);
    i2d_PUBKEY(key_.get(), &cursor);
    return toBase64(spki);
  }

  std::string sign(const std::string& message) const {
    const auto signer = own(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    Bytes signature(72, 0);
    std::size_t length = signature.size();
    EVP_DigestSignInit(signer.get(), nullptr, EVP_sha256(), nullptr, key_.get());
    EVP_DigestSign(signer.get(), out(signature), &length, in(message), message.size());
    return toBase64(signature.substr(0, length));
  }

 private:
  Key key_{EVP_EC_gen("P-256"), EVP_PKEY_free};
};

class StandIn : public testing::Test {
 protected:
  // The X25519 base point: any valid point will do, since the test may ask the service's side for the key.
  static constexpr const char* kEphemeral = "kid:1|CQAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
  // Nonces that give exactly so many zero bits after the prefix "p".
  static constexpr const char* kEightBits = "72";
  static constexpr const char* kSevenBits = "98";

  /// The answer's error, or else its status.
  std::string post(const char* path, std::string body, std::string_view host = settings::kApiHosts[0]) {
    service.handle(
        {std::string(host), "POST", path, {{"X-Captcha-Eph-Pub", kEphemeral}, {"X-Captcha-Cid", "t"}}, body});
    return textAt(last().answer, "/error") + textAt(last().answer, "/data/status");
  }

  std::string createTicket(const Json& device) {
    service.clearScripts();
    service.patchAnswer(kTicketPath, Json::parse(R"({"data": {
      "ticket": "t", "pow_challenge": {"prefix": "p"}, "device": {"dn": "n"},
      "nchal": {"n": "0102", "items": [{"id": 1, "kind": "rc", "params": {"s": "0304", "k": 2}}]}}})"));
    const auto outcome = post(
        kTicketPath, seal(Json{{"device_id", "d"}, {"device", device}}.dump(), bootstrapKeyFor(kEphemeral)));
    ticketKey = fromHex(textAt(last().answer, "/data/ephemeral_key"));
    return outcome;
  }

  std::string postSealed(const char* path, Json body) {
    body["ticket"] = "t";
    return post(path, seal(body.dump(), ticketKey));
  }

  Arrival last() const { return service.arrivals().back(); }

  Service service;
  DeviceKey key, otherKey;
  Json registration = {{"v", 1}, {"dk", key.text()}};
  Bytes ticketKey;
};

TEST_F(StandIn, ATicketPassesOnceAndOnlyWithItsKeyAndEnoughWork) {
  createTicket(nullptr);
  EXPECT_EQ(post(kVerifyPath, seal(R"({"ticket": "t"})", Bytes(32, 'x'))), "aes_gcm_decrypt_failed");
  EXPECT_EQ(postSealed(kVerifyPath, {}), "invalid_pow");
  EXPECT_EQ(postSealed(kVerifyPath, {{"nonce", kSevenBits}}), "invalid_pow");
  EXPECT_EQ(postSealed(kVerifyPath, {{"nonce", kEightBits}}), "pass");
  EXPECT_EQ(postSealed(kVerifyPath, {{"nonce", kEightBits}}), "challenge_completed");
}

TEST_F(StandIn, ABypassServerWantsItsWorkToo) {
  service.patchAnswer(kBypassChallengePath, {{"data", {{"token", "b"}, {"challenge", {{"prefix", "p"}}}}}});
  post(kBypassChallengePath, "{}", "bypass.test");
  const auto verify = [&](const char* nonce) {
    return post(kBypassVerifyPath, Json{{"token", "b"}, {"nonce", nonce}}.dump(), "bypass.test");
  };
  EXPECT_EQ(verify(kSevenBits), "invalid_pow");
  EXPECT_EQ(verify(kEightBits), "pass");
  EXPECT_EQ(verify(kEightBits), "challenge_completed");
}

TEST_F(StandIn, ADeviceSignatureMustBeByTheRegisteredKeyOverThisTicket) {
  createTicket(registration);
  const auto verify = [&](const std::string& signature) {
    return postSealed(kVerifyPath, {{"nonce", kEightBits}, {"dsig", signature}, {"dts", 5}});
  };
  EXPECT_EQ(verify(otherKey.sign("quorrin-device-v1|t|n|5")), "binding_mismatch");
  EXPECT_EQ(verify(key.sign("quorrin-device-v1|t|n|6")), "binding_mismatch");
  EXPECT_EQ(verify(key.sign("quorrin-device-v1|t|n|5")), "pass");
  EXPECT_EQ(last().deviceSignature, Proof::valid);
}

TEST_F(StandIn, OnlyTheOldKeyCanHandADeviceToANewOne) {
  EXPECT_EQ(createTicket({{"v", 1}, {"dk", toBase64(Bytes(91, 'x'))}}), "binding_mismatch");
  createTicket(registration);
  const auto id = textAt(last().answer, "/data/device/did");
  const auto rotate = [&](const DeviceKey& signer) {
    const auto signature = signer.sign("quorrin-device-rotate-v1|" + otherKey.text());
    createTicket({{"v", 1}, {"dk", otherKey.text()}, {"did", id}, {"rot", {{"old_dk_sig", signature}}}});
    return last().rotation;
  };
  EXPECT_EQ(rotate(otherKey), Proof::invalid);
  EXPECT_EQ(last().answer["error"], "binding_mismatch");
  EXPECT_EQ(rotate(key), Proof::valid);
  EXPECT_EQ(rotate(key), Proof::valid) << "a device that missed the answer asks again";
  EXPECT_EQ(textAt(last().answer, "/data/device/did"), id);
}

TEST_F(StandIn, AWrongNativeChallengeAnswerCostsTheTicket) {
  const auto verifyAfterAnswering = [&](const std::string& digest) {
    createTicket(nullptr);
    const Json item = {{"id", 1}, {"kind", "rc"}, {"reply", {{"v", 1}, {"a", digest}}}};
    postSealed(kNativeChallengePath, {{"nchal", {{"v", 2}, {"n", "0102"}, {"items", Json::array({item})}}}});
    return postSealed(kVerifyPath, {{"nonce", kEightBits}});
  };
  EXPECT_EQ(verifyAfterAnswering(std::string(64, '0')), "binding_mismatch");
  EXPECT_EQ(verifyAfterAnswering("14e72d7c6acd22c204bd049a9a951bafc4e6930732a1e5874218fcdafaee7b8c"), "pass");
}

TEST_F(StandIn, TheSliderPassesOnlyInTheRingAndOnlyWhenItWasAskedFor) {
  constexpr int kDistance = slider::kTarget.x - slider::kHandle.x;
  const auto drag = [&](Json body) {
    body["ticket"] = "t";
    return post(kSliderPath, body.dump());
  };
  service.configure({.interaction = Interaction::afterVerify});
  createTicket(registration);
  EXPECT_EQ(drag({{"distance", kDistance}}), "challenge_not_found");
  EXPECT_EQ(postSealed(kVerifyPath, {{"nonce", kEightBits}}), "need_interaction");
  EXPECT_EQ(drag({{"distance", kDistance - slider::kTolerance - 1}}), "slider_fail");
  EXPECT_EQ(drag({{"distance", kDistance}, {"dsig", key.sign("something else")}, {"dts", 5}}),
            "binding_mismatch");
  EXPECT_EQ(drag({{"distance", kDistance}}), "pass");
}

}  // namespace
}  // namespace quorrin::standin
