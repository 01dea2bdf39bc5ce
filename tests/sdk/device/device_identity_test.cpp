#include "sdk/device/device_identity.h"

#include <fmt/core.h>
#include <gmock/gmock.h>

#include "sdk/support/encoding.h"
#include "testing/fakes/fake_host.h"
#include "testing/fakes/fake_keychain.h"
#include "testing/fakes/fake_runtime.h"
#include "testing/service/proofs.h"

namespace quorrin {
namespace {

using QuorrinDeviceWire::TicketDevice;
using standin::Proof;
using testing::MatchesRegex;
using testing::SizeIs;
using Registration = QuorrinDeviceIdentity::Registration;

constexpr Duration kWeek = std::chrono::days(7);
constexpr const char* kAppKey = "app";

/// A device that can be restarted, and the service that it talks to.
struct Device {
  FakeRuntime runtime;
  FakeHost host;
  FakeKeychain keychain;
  standin::DeviceRegistry service;
  std::optional<QuorrinDeviceIdentity> identity{std::in_place, runtime, keychain, host};

  void restart() {
    runtime.settle();
    identity.emplace(runtime, keychain, host);
  }

  std::optional<Registration> registration(const char* appKey = kAppKey) {
    return runtime.wait(identity->registration(appKey, 500ms));
  }

  void answer(const std::string& ticketId, const std::string& tag, const TicketDevice& device) {
    identity->bindTicket(ticketId, tag, "nonce", device, kAppKey);
    runtime.settle();
  }

  /// One ticket, requested and answered. Gives what the service made of the device.
  standin::DeviceRegistry::Admission ticket(const std::string& id, bool reattest = false) {
    const auto sent = registration();
    if (!sent) return {};
    auto admission = service.admit(sent->payload);
    answer(id, sent->tag, {.did = admission.id, .reattest = reattest});
    return admission;
  }

  /// Registers, grows old and is asked for a new key. Gives the first registration.
  Registration startRotation() {
    const auto first = registration().value();
    runtime.advance(kWeek);
    ticket("asking", /*reattest=*/true);
    return first;
  }

  Proof proof(const std::string& ticketId, const standin::Key& key, const std::string& nonce = "nonce") {
    const auto signature = runtime.wait(identity->deviceSignature(ticketId, 200ms));
    Json body = signature ? signature->wireDictionary() : Json::object();
    body["ticket"] = ticketId;
    return standin::checkDeviceSignature(key, nonce, body);
  }

  bool hasBinding(const std::string& ticketId) { return runtime.wait(identity->hasBinding(ticketId)); }

  static std::string scope() { return sha256Hex("quorrin-dk-scope|app").substr(0, 16); }
  Bytes& item(const std::string& account) { return keychain.items[{"io.quorrin.sdk.device", account}]; }
  Bytes& storedState() { return item("state." + scope()); }
};

struct DeviceIdentityTest : testing::Test, Device {};

TEST_F(DeviceIdentityTest, AFreshDeviceAnnouncesANewKeyAndItsHashedIds) {
  const auto first = registration().value();

  EXPECT_THAT(first.tag, MatchesRegex("io\\.quorrin\\.sdk\\.dk\\." + scope() + "\\.[0-9a-f]{12}"));
  EXPECT_THAT(item("install"), MatchesRegex("[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}"));
  EXPECT_EQ(parseJson(storedState()).value(), Json({{"tag", first.tag}, {"created", 1'800'000'000}}));

  const Json aux = {{"kc_uuid", sha256Hex("app:" + item("install"))},
                    {"idfv", sha256Hex("app:" + *host.identifierForVendor)}};
  EXPECT_EQ(first.payload, Json({{"v", 1}, {"dk", first.payload.at("dk")}, {"aux", aux}}));
  EXPECT_EQ(service.admit(first.payload).registration, Proof::valid);
}

TEST_F(DeviceIdentityTest, EachAppKeyKeepsItsOwnKeyAcrossRestarts) {
  const std::string id = ticket("t").id;
  const auto before = registration().value();
  EXPECT_EQ(before.payload.at("did"), id);

  restart();
  EXPECT_EQ(registration().value().payload, before.payload);
  const auto other = registration("other").value();
  EXPECT_NE(other.payload.at("dk"), before.payload.at("dk"));
  EXPECT_FALSE(other.payload.contains("did"));
  EXPECT_THAT(keychain.items, SizeIs(3)) << "two states and one install id";
}

TEST_F(DeviceIdentityTest, AnEmptyAppKeyHasNoIdentity) {
  identity->prewarm("");
  EXPECT_FALSE(registration(""));
  runtime.settle();
  EXPECT_EQ(keychain.operations, 0);
}

TEST_F(DeviceIdentityTest, AfterPrewarmingAKnownDeviceNeedsTheKeychainNoMore) {
  ticket("first");
  restart();
  identity->prewarm(kAppKey);
  runtime.settle();

  const int operations = keychain.operations;
  EXPECT_EQ(proof("second", ticket("second").key), Proof::valid);
  EXPECT_EQ(keychain.operations, operations);
}

TEST_F(DeviceIdentityTest, PrewarmsThatAreQueuedTogetherShareOnePreparation) {
  keychain.failFrom(1);  // so that each preparation asks the keychain for the state and the install id
  for (int call = 0; call < 1000; ++call) identity->prewarm(kAppKey);
  identity->prewarm("other");
  runtime.settle();
  EXPECT_EQ(keychain.operations, 4);

  identity->prewarm(kAppKey);
  runtime.settle();
  EXPECT_EQ(keychain.operations, 6);
}

TEST_F(DeviceIdentityTest, AFailedReadNeverReplacesWhatIsStored) {
  const auto first = registration().value();
  const auto items = keychain.items;

  for (const int failing : {1, 2, 3}) {  // the state, the key, the install id
    restart();
    keychain.failOnly(failing);
    EXPECT_EQ(registration().has_value(), failing == 3);
    EXPECT_EQ(registration().value().payload, first.payload);
  }
  EXPECT_EQ(keychain.items, items);
  EXPECT_THAT(keychain.keys, SizeIs(1));
}

TEST_F(DeviceIdentityTest, AnInstallIdIsSentOnlyOnceItIsStored) {
  registration();
  item("install") = "\xFF";
  host.identifierForVendor.reset();
  restart();

  keychain.failOnly(4);
  EXPECT_FALSE(registration().value().payload.contains("aux"));
  const Json aux = registration().value().payload.at("aux");
  EXPECT_THAT(item("install"), SizeIs(36));
  EXPECT_EQ(aux, Json({{"kc_uuid", sha256Hex("app:" + item("install"))}}));
}

TEST_F(DeviceIdentityTest, ADamagedStateCountsAsEmptyButAnOddOneIsKept) {
  const std::string tag = registration().value().tag;
  const std::pair<std::string, bool> keepsKey[] = {{R"("did":null,"new":[1])", true},
                                                   {R"("did":"no hex")", true},
                                                   {R"("created":"1")", false},
                                                   {"", false}};
  for (const auto& [members, keeps] : keepsKey) {
    storedState() = R"({"tag":")" + tag + "\"," + members + "}";
    restart();
    const auto sent = registration().value();
    EXPECT_EQ(sent.tag == tag, keeps) << members;
    EXPECT_FALSE(sent.payload.contains("did"));
  }
}

TEST_F(DeviceIdentityTest, ASlowKeychainCostsOnlyTheLimitAndItsWorkIsNotLost) {
  // The keychain's first call is still blocked when each answer is given.
  keychain.slowDown(runtime, 1s);
  std::vector<Duration> emptyAnswers;
  const auto note = [&](const auto& answer) {
    if (!answer) emptyAnswers.push_back(runtime.elapsed());
  };
  identity->registration(kAppKey, 500ms).then(note);
  identity->deviceSignature("t", 200ms).then(note);
  runtime.advance(1min);

  EXPECT_THAT(emptyAnswers, testing::ElementsAre(200ms, 500ms));
  EXPECT_TRUE(keychain.keys.contains(registration().value().tag));
  EXPECT_THAT(keychain.keys, SizeIs(1));
}

// Rotation

TEST_F(DeviceIdentityTest, AKeyIsReplacedOverThreeTicketsOnceItIsAWeekOld) {
  const auto first = ticket("first");
  runtime.advance(kWeek - 1s);
  ticket("too early", /*reattest=*/true);
  runtime.advance(1s);
  ticket("not asked");
  EXPECT_THAT(keychain.keys, SizeIs(1));

  ticket("asking", /*reattest=*/true);
  EXPECT_THAT(keychain.keys, SizeIs(2));
  EXPECT_EQ(proof("asking", first.key), Proof::valid);

  const auto handover = ticket("announcing", /*reattest=*/true);
  EXPECT_EQ(handover.rotation, Proof::valid);
  EXPECT_EQ(proof("announcing", handover.key), Proof::valid);
  EXPECT_EQ(proof("announcing", first.key), Proof::invalid);
  EXPECT_EQ(proof("asking", first.key), Proof::absent);
  EXPECT_THAT(keychain.keys, SizeIs(1));

  const auto settled = ticket("after");
  EXPECT_EQ(settled.rotation, Proof::absent);
  EXPECT_EQ(settled.id, first.id);
}

TEST_F(DeviceIdentityTest, OnlyADeviceIdForThePendingKeysOwnTicketPromotesIt) {
  const auto old = startRotation();
  const auto pending = registration().value();
  const std::string did = pending.payload.at("did");
  runtime.advance(kWeek);

  answer("old key", old.tag, {.did = did, .reattest = true});
  answer("no id", pending.tag, {.reattest = true});
  EXPECT_EQ(registration().value().tag, pending.tag);
  EXPECT_TRUE(keychain.keys.contains(old.tag));
  EXPECT_THAT(keychain.keys, SizeIs(2));

  // By now the pending key is itself old enough to be replaced.
  answer("promoting", pending.tag, {.did = did, .reattest = true});
  EXPECT_FALSE(keychain.keys.contains(old.tag));
  EXPECT_EQ(DeviceState::decode(storedState()).tag, pending.tag);
  EXPECT_NE(registration().value().tag, pending.tag);
}

TEST_F(DeviceIdentityTest, APendingKeyIsForgottenWhenItIsGoneButNotWhenItIsUnreadable) {
  const auto old = startRotation();
  const std::string pendingTag = registration().value().tag;

  restart();
  keychain.failOnly(3);
  EXPECT_EQ(registration().value().tag, old.tag);
  EXPECT_EQ(registration().value().tag, pendingTag);

  keychain.keys.erase(pendingTag);
  restart();
  const auto sent = registration().value();
  EXPECT_EQ(sent.tag, old.tag);
  EXPECT_FALSE(sent.payload.contains("rot"));
  EXPECT_THAT(storedState(), testing::Not(testing::HasSubstr("pending")));
}

TEST_F(DeviceIdentityTest, ALostKeyIsReplacedAndItsSuccessorGoesOnlyOnceThatIsStored) {
  keychain.keys.erase(startRotation().tag);
  const auto pending = registration().value();

  restart();
  keychain.failOnly(4);
  EXPECT_TRUE(registration());
  EXPECT_TRUE(keychain.keys.contains(pending.tag));

  restart();
  const auto fresh = registration().value();
  EXPECT_FALSE(keychain.keys.contains(pending.tag));
  EXPECT_EQ(fresh.payload.at("did"), pending.payload.at("did"));
  EXPECT_FALSE(fresh.payload.contains("rot"));
}

/// Rotates with a fault at one keychain call, restarts, and checks that the service still knows the device.
/// False when the rotation made fewer calls than that.
bool rotateWithFault(void (FakeKeychain::*fault)(int), int call, bool restartsBetweenTickets) {
  Device device;
  const auto first = device.ticket("first");
  device.runtime.advance(kWeek);

  const int before = device.keychain.operations;
  (device.keychain.*fault)(call);
  standin::Key latestKey = first.key;
  for (const bool reattest : {true, false, false}) {
    if (restartsBetweenTickets) device.restart();
    const auto admission = device.ticket("rotating", reattest);
    if (admission.registration == Proof::absent) continue;
    EXPECT_EQ(admission.id, first.id);
    latestKey = admission.key;
  }
  const bool faultCame = device.keychain.operations - before >= call;

  device.keychain.recover();
  for (int launch = 0; launch < 2; ++launch) {
    device.restart();
    const auto admission = device.ticket("later");
    EXPECT_EQ(admission.id, first.id);
    EXPECT_EQ(device.proof("later", admission.key), Proof::valid);
    // A service that forgets old keys must know it too: by the latest key, or by that key's word.
    EXPECT_TRUE(admission.rotation == Proof::valid || device.proof("later", latestKey) == Proof::valid);
    latestKey = admission.key;
  }
  return faultCame;
}

TEST(DeviceRotationTest, TheIdentitySurvivesAFailureOrACrashAtEachKeychainCall) {
  for (const bool crashes : {false, true}) {
    for (const bool restarts : {false, true}) {
      int call = 1;
      for (;; ++call) {
        SCOPED_TRACE(fmt::format("call {}, crashes {}, restarts {}", call, crashes, restarts));
        if (!rotateWithFault(crashes ? &FakeKeychain::failFrom : &FakeKeychain::failOnly, call, restarts))
          break;
      }
      EXPECT_GT(call, 4) << "a rotation makes a key, stores twice and deletes a key";
    }
  }
}

// Tickets

TEST_F(DeviceIdentityTest, ASignatureCoversTheTicketItsNonceAndTheTime) {
  const auto sent = registration().value();
  runtime.setWallTime(WallTime(4500us));
  identity->bindTicket("t1", sent.tag, "n1", std::nullopt, kAppKey);

  const auto signature = runtime.wait(identity->deviceSignature("t1", 200ms)).value();
  EXPECT_EQ(signature.dts, 5);
  EXPECT_TRUE(standin::verifyP256(service.admit(sent.payload).key, "quorrin-device-v1|t1|n1|5",
                                  decodeBase64(signature.dsig).value()));
}

TEST_F(DeviceIdentityTest, OnlyTheLatestSixteenTicketsWithANonceCanSign) {
  const auto sent = registration().value();
  const auto key = service.admit(sent.payload).key;
  const auto bind = [&](int number, std::optional<std::string> nonce) {
    identity->bindTicket(std::to_string(number), sent.tag, std::move(nonce), std::nullopt, kAppKey);
  };
  for (int number = 1; number <= 16; ++number) bind(number, "nonce");
  bind(1, "replaced");
  EXPECT_EQ(proof("1", key, "replaced"), Proof::valid);

  bind(17, std::nullopt);
  EXPECT_TRUE(hasBinding("2"));
  for (const char* ticketId : {"1", "17", "unknown", ""}) {
    EXPECT_FALSE(hasBinding(ticketId)) << ticketId;
    EXPECT_EQ(proof(ticketId, key), Proof::absent) << ticketId;
  }
}

}  // namespace
}  // namespace quorrin
