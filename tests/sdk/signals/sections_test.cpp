#include "sdk/signals/sections.h"

#include <cmath>

#include "sdk/device/native_challenge.h"
#include "sdk/public/build_settings.h"
#include "sdk/support/encoding.h"
#include "tests/sdk/signals/fixture.h"

namespace quorrin {
namespace {

class Sections : public SignalsFixture {
 protected:
  /// What every request carries beside the keys in `rest`.
  static Json withConstantEnv(const char* rest) {
    Json expected = Json::parse(rest);
    expected["env"].update(QuorrinNativeChallenge::nativeLibraryInfo());
    expected["env"].emplace("collect_hash", settings::kDefaultCollectHash);
    return expected;
  }

  static Json differences(const Json& actual, const Json& expected) { return Json::diff(actual, expected); }
};

TEST_F(Sections, TheBuiltInPlanSendsEverythingButTheAttestation) {
  host.variables = {{"USER", "ada"}, {"LOGNAME", "other"}};
  facts.values.accessibility = {.switchControl = true, .guidedAccess = true};
  facts.values.proxySettings = {.https = {true, "proxy:8080"}, .scopedInterfaces = {"utun2", "en0"}};
  touches.record({.type = Touch::Type::direct, .majorRadius = 20});
  signals->prewarm();
  runtime.settle();
  facts.reportPath({.satisfied = true, .wifi = true, .expensive = true, .constrained = false});
  facts.reportCalls({{.hasEnded = true}, {.hasEnded = false}});

  Json expected = withConstantEnv(R"({"v":1, "src":"native",
    "device":{"platform":"ios", "arch":"x86_64", "manufacturer":"Apple", "simulator":true, "model":"Phone",
      "model_id":"x86_64", "cpu_model":"Example CPU", "cpu_cores":6, "mem_bytes":6000000000,
      "gpu_model":"Example GPU", "os_version":"17.2", "thermal_state":1, "hw_model":"D73AP",
      "kern_ostype":"Example", "kern_osversion":"21C62", "kern_version":"Example Kernel 23.2.0",
      "biometry_type":"face_id"},
    "screen":{"width":1170, "height":2532, "native_scale":3, "dpr":3, "count":1, "captured":false,
      "refresh_rate":120},
    "env":{"collect_v":0, "tz":"Europe/Paris", "locale":"en-US", "proxy":{"host_set":true, "env_set":null},
      "call_active":true, "ios_app_on_mac":false, "a11y_flags":5, "keyguard_secure":true, "volume_pct":50,
      "touch":{"count":1, "types":1, "max_force":null, "max_radius":20}, "biometrics_enabled":true,
      "path_hits":null, "sbx_write":null, "rootless_hits":null, "symlink_hits":null, "dyld_env_hits":null,
      "p_traced":null, "lib_hits":null, "port_hits":null, "xct_hits":null, "hook_hits":null, "text_hash":null},
    "net":{"vpn":false, "ipsec_ifaces":0, "local_ip_hash":null, "local_ip_class":"none", "local_ips":[],
      "mac_hashes":null, "mac_addresses":[], "nics":[], "transport":["wifi"], "metered":true,
      "constrained":false, "scoped_ifaces":["en0", "utun2"]},
    "battery":{"level":25, "charging":false, "source":"none"},
    "app":{"id":"com.example.shop", "version":"3.1", "build":"42", "first_launch_ts":1800000000000,
      "receipt":"none", "provision":null}})");
  expected["device"]["hostname_hash"] = sha256Hex("kitchen").substr(0, 16);
  expected["device"]["username_hash"] = sha256Hex("ada").substr(0, 16);
  expected["device"]["vendor_id_hash"] = sha256Hex(*host.identifierForVendor);
  EXPECT_EQ(differences(collect(), expected), Json::array());
}

TEST_F(Sections, WhatIsUnknownIsNullOrLeftOut) {
  facts.values = {{}, {}, {}, "", {}, {}, {}, {}, {}, {}, {}, {}, false, {}, std::nullopt, std::nullopt};
  host.appIdentity = {};
  host.languages = {};
  host.identifierForVendor.reset();
  const Json sent = collect().flatten();

  for (const char* key : {"/device/model",
                          "/device/cpu_cores",
                          "/device/mem_bytes",
                          "/device/gpu_model",
                          "/device/hostname_hash",
                          "/device/username_hash",
                          "/device/vendor_id_hash",
                          "/device/biometry_type",
                          "/device/kern_version",
                          "/screen/width",
                          "/screen/dpr",
                          "/screen/captured",
                          "/env/tz",
                          "/env/locale",
                          "/env/proxy/host_set",
                          "/env/call_active",
                          "/net/vpn",
                          "/net/local_ip_class",
                          "/net/scoped_ifaces",
                          "/battery/level",
                          "/battery/charging",
                          "/battery/source",
                          "/app/id",
                          "/app/version"}) {
    EXPECT_EQ(sent.value(key, Json("missing")), nullptr) << key;
  }
  for (const char* key : {"/device/thermal_state", "/device/os_build", "/screen/refresh_rate", "/env/touch",
                          "/env/a11y_flags", "/env/keyguard_secure", "/env/volume_pct",
                          "/env/biometrics_enabled", "/net/transport", "/net/metered", "/net/constrained"}) {
    EXPECT_FALSE(sent.contains(key)) << key;
  }
}

// What a desktop cannot tell: a version that is not one of numbers, whether a network is metered where no
// service knows, and the size of a touch.
TEST_F(Sections, ReadingsThatTheSystemCannotGiveAreNotMadeUp) {
  host.systemIdentity.version.reset();
  touches.record({.type = Touch::Type::indirectPointer, .force = 0.5, .maximumForce = 1});
  signals->prewarm();
  runtime.settle();
  facts.reportPath({.satisfied = true, .ethernet = true, .constrained = std::nullopt});
  const Json sent = collect();

  EXPECT_EQ(sent["device"].value("os_version", Json("missing")), nullptr);
  EXPECT_EQ(sent["env"]["touch"],
            Json::parse(R"({"count":1, "types":8, "max_force":0.5, "max_radius":null})"));
  EXPECT_EQ(sent["net"]["transport"], Json::array({"ethernet"}));
  EXPECT_FALSE(sent["net"].contains("metered"));
  EXPECT_FALSE(sent["net"].contains("constrained"));
}

TEST_F(Sections, AManifestLeavesOnlyItsItemsTheAlwaysCollectedAndTheHostTraits) {
  Json expected = withConstantEnv(R"({"v":1, "src":"native",
    "device":{"platform":"ios", "arch":"x86_64", "manufacturer":"Apple", "model":"Phone", "model_id":"x86_64",
      "cpu_cores":6, "mem_bytes":6000000000, "hw_model":"D73AP", "kern_ostype":"Example",
      "kern_osversion":"21C62", "kern_version":"Example Kernel 23.2.0", "biometry_type":"face_id"},
    "screen":{"width":1170, "height":2532, "native_scale":3, "count":1},
    "env":{"collect_v":5, "collect_hash":"plan-5", "tz":"Europe/Paris", "keyguard_secure":true,
      "biometrics_enabled":true},
    "net":{}, "battery":{}, "app":{"attest":{"supported":true, "attested":false}}})");
  expected["device"]["vendor_id_hash"] = sha256Hex(*host.identifierForVendor);

  const auto plan = planOf(R"([{"id":"app.attest","tier":"must"}, {"id":"screen.count","tier":"best"}])");
  EXPECT_EQ(differences(collect(plan), expected), Json::array());
  EXPECT_TRUE(storage.defaults().values.empty());
}

// An id that the catalogue does not know would be sent whatever a manifest says.
TEST(SignalKeys, AreAllInTheCatalogue) {
  for (const SignalKey& key : signalKeys()) EXPECT_TRUE(isInIosCatalogue(key.id)) << key.id;
}

TEST_F(Sections, TheBatteryFollowsItsStateAndRoundsItsLevel) {
  const std::pair<Battery, const char*> cases[] = {
      {{Battery::State::charging, 0.375}, R"({"level":38, "charging":true, "source":null})"},
      {{Battery::State::full, 1.04}, R"({"level":100, "charging":true, "source":null})"},
      {{Battery::State::unknown, -1}, R"({"level":null, "charging":null, "source":null})"},
      {{Battery::State::unplugged, NAN}, R"({"level":null, "charging":false, "source":"none"})"},
  };
  for (const auto& [battery, expected] : cases) {
    facts.values.battery = battery;
    EXPECT_EQ(collect()["battery"], Json::parse(expected));
  }
}

TEST_F(Sections, OddReadingsAndFallbacks) {
  facts.values.screen->nativeWidth = INFINITY;
  facts.values.screen->framesPerSecond = 0;
  facts.values.hardware.processorCount = 0;
  host.systemIdentity.version = {16, 4, 1};
  host.variables = {{"LOGNAME", "ada"}, {"SIMULATOR_MODEL_IDENTIFIER", "Phone16,1"}};
  Json sent = collect();

  EXPECT_EQ(sent["screen"], Json::parse(R"({"width":null, "height":2532, "native_scale":3, "dpr":3, "count":1,
                                            "captured":false})"));
  EXPECT_EQ(sent["device"]["cpu_cores"], nullptr);
  EXPECT_EQ(sent["device"]["os_version"], "16.4.1");
  EXPECT_EQ(sent["device"]["model_id"], "Phone16,1");
  EXPECT_EQ(sent["device"]["username_hash"], sha256Hex("ada").substr(0, 16));

  const std::pair<StoreReceipt, const char*> receipts[] = {{{"sandboxReceipt", false}, "sandbox"},
                                                           {{"receipt", true}, "production"},
                                                           {{"receipt", false}, "none"}};
  for (const auto& [receipt, kind] : receipts) {
    facts.values.storeReceipt = receipt;
    EXPECT_EQ(collect()["app"]["receipt"], kind);
  }
}

TEST_F(Sections, TheFirstLaunchIsKeptAndACorruptOneReplaced) {
  runtime.setWallTime(WallTime(1'700'000'000'123'600us));
  EXPECT_EQ(collect()["app"]["first_launch_ts"], 1'700'000'000'124);
  EXPECT_EQ(collectAfterRestart()["app"]["first_launch_ts"], 1'700'000'000'124);

  for (const char* corrupt : {"0", "-5", "1e17", "\"1\"", "soon"}) {
    storage.defaults().values["com.quorrin.sdk.first_seen"] = corrupt;
    const Json replaced = collectAfterRestart()["app"]["first_launch_ts"];
    EXPECT_EQ(replaced, epochMillis(runtime.wallTime()) + 1) << corrupt;
    EXPECT_EQ(collectAfterRestart()["app"]["first_launch_ts"], replaced) << corrupt;
  }
}

TEST_F(Sections, TheNicListObeysTheLimitOfTheCurrentPlan) {
  for (char last = 1; last <= 20; ++last) {
    facts.values.interfaces->push_back(
        {.name = "eth" + std::to_string(last), .family = IfEntry::Family::link, .mac = Bytes(6, last)});
  }
  // One hash for all: the list is read once, and must still follow each plan.
  for (const auto& [maxItems, count] : {std::pair{-1, 1U}, {3, 3U}, {100, 16U}}) {
    const auto plan =
        planOf(R"([{"id":"net.nics","tier":"best","args":{"max_items":)" + std::to_string(maxItems) + "}}]");
    EXPECT_EQ(collect(plan)["net"]["nics"].size(), count) << maxItems;
  }
}

class VendorId : public SignalsFixture {
 protected:
  static constexpr const char* kStored = "0F0E0D0C-0B0A-4908-8706-0504030201AB";

  Bytes& item(const char* account) { return keychain.items[{"io.quorrin.sdk.host", account}]; }
  Json sentHash() { return collectAfterRestart()["device"]["vendor_id_hash"]; }
};

TEST_F(VendorId, TheFirstOneSeenIsKept) {
  const std::string first = *host.identifierForVendor;
  item("vendor_id") = "not a UUID";
  EXPECT_EQ(sentHash(), sha256Hex(first));

  host.identifierForVendor = kStored;
  EXPECT_EQ(sentHash(), sha256Hex(first));
}

TEST_F(VendorId, TheOlderItemMovesToThePrimaryOneInUpperCase) {
  item("vendor_id.legacy") = "0f0e0d0c-0b0a-4908-8706-0504030201ab";
  EXPECT_EQ(sentHash(), sha256Hex(kStored));
  EXPECT_EQ(item("vendor_id"), kStored);
}

TEST_F(VendorId, OneThatCouldNotBeReadIsNotLost) {
  for (const auto& [account, failingRead] : {std::pair{"vendor_id", 1}, {"vendor_id.legacy", 2}}) {
    keychain.items.clear();
    item(account) = kStored;
    keychain.failOnly(failingRead);
    EXPECT_EQ(sentHash(), sha256Hex(*host.identifierForVendor)) << account;
    EXPECT_EQ(sentHash(), sha256Hex(kStored)) << account;
  }
}

TEST(TouchSink, KeepsTheExtremesAndEveryKind) {
  QuorrinTouchSink sink;
  sink.record({.type = Touch::Type::stylus, .force = NAN, .maximumForce = 4, .majorRadius = NAN});
  EXPECT_EQ(sink.snapshot().value().maxForce, 0);
  EXPECT_EQ(sink.snapshot().value().maxRadius, std::nullopt);

  sink.record({.type = Touch::Type::direct, .force = 1, .maximumForce = 4, .majorRadius = 12});
  sink.record({.type = Touch::Type::indirectPointer, .force = -1, .maximumForce = 4, .majorRadius = 3});
  const auto summary = sink.snapshot().value();
  EXPECT_EQ(std::tuple(summary.count, summary.maxForce, summary.maxRadius, summary.typeBits),
            std::tuple(3, 0.25, 12, 13));

  sink.record({.type = Touch::Type::other, .force = 6, .maximumForce = 4});
  EXPECT_EQ(sink.snapshot().value().maxForce, 1);
  EXPECT_EQ(sink.snapshot().value().maxRadius, 12);
  EXPECT_EQ(sink.snapshot().value().typeBits, 29);
}

}  // namespace
}  // namespace quorrin
