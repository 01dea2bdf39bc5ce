#include "sdk/signals/device_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/support/encoding.h"
#include "testing/fakes/fake_facts.h"
#include "testing/fakes/fake_host.h"
#include "testing/fakes/fake_runtime.h"

namespace quorrin {
namespace {

using Detector = QuorrinEnvironmentDetector;

TEST(EnvironmentDetector, TellsNothingThatSetsOneDeviceApart) {
  const auto info = Detector::collectDeviceInfo();

  EXPECT_EQ(info.size(), 19U);
  EXPECT_EQ(info.at("platform"), Detector::Value("ios"));
  EXPECT_EQ(info.at("hostname"), Detector::Value(""));
  EXPECT_EQ(info.at("nics"), Detector::Value(std::vector<Detector::Nic>()));
  EXPECT_EQ(Detector::fingerprint(), sha256Hex("ios|x86_64|||0|0||"));
}

TEST(EnvironmentDetector, TheMainThreadTakesTheProxySettingsAsLastReadInTheBackground) {
  FakeRuntime runtime;
  FakeFacts facts;
  facts.values.proxySettings = ProxySettings{.scopedInterfaces = {"utun0"}};
  std::vector<bool> readsOnMain;
  facts.beforeRead = [&](std::string_view fact) {
    if (fact == "proxySettings") readsOnMain.push_back(runtime.isMainThread());
  };
  ProxySettingsReadings readings(runtime, facts);

  EXPECT_FALSE(readings.current());
  EXPECT_FALSE(readings.current());
  runtime.settle();
  EXPECT_EQ(readings.current().value().scopedInterfaces, std::vector<std::string>{"utun0"});

  facts.values.proxySettings.reset();
  EXPECT_FALSE(runtime.wait(runOn(runtime.background(), [&] { return readings.current(); })));
  runtime.settle();
  EXPECT_EQ(readsOnMain, std::vector<bool>(3, false)) << "one reading for each that began";
}

TEST(EnvironmentDetector, StaysInsideARecordWithoutTerminatorsAndAddsTheProxyFlags) {
  quorrin_device_info record;
  std::memset(&record, 'a', sizeof(record));
  record.envFlags = 1;
  const auto info = deviceInfo(record, ProxySettings{.scopedInterfaces = {"utun0"}});

  EXPECT_EQ(info.at("envFlags"), Detector::Value(0x04000001U));
  EXPECT_EQ(info.at("arch"), Detector::Value(std::string(32, 'a')));
  const auto& nics = std::get<std::vector<Detector::Nic>>(info.at("nics"));
  ASSERT_EQ(nics.size(), 16U);
  EXPECT_EQ(std::get<std::string>(nics[15].at("ipv6")).size(), 46U);
  EXPECT_TRUE(std::get<bool>(nics[15].at("isWireless")));
}

TEST(EnvironmentDetector, GivesTheScreenInPixelsAndLeavesOutWhatIsUnknown) {
  FakeFacts facts;
  FakeHost host;
  Detector::Info expected{{"screenWidth", std::int64_t{1170}},
                          {"screenHeight", std::int64_t{2532}},
                          {"devicePixelRatio", 3.0},
                          {"screenCount", std::int64_t{1}},
                          {"screenInfo", "1170x2532"},
                          {"gpuModel", "Example GPU"},
                          {"os_version", "17.2"},
                          {"device", "Phone"},
                          {"manufacturer", "Apple"}};
  EXPECT_EQ(sdkDeviceInfo(facts.screen(), facts, host), expected);

  facts.values.screen->width = NAN;
  facts.values.gpuName.reset();
  host.systemIdentity.version.reset();
  for (const char* key : {"screenWidth", "screenInfo", "gpuModel", "os_version"}) expected.erase(key);
  EXPECT_EQ(sdkDeviceInfo(facts.screen(), facts, host), expected);
}

}  // namespace
}  // namespace quorrin
