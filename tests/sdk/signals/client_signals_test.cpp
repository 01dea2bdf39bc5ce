#include <gmock/gmock.h>

#include "sdk/public/build_settings.h"
#include "testing/service/signing.h"
#include "tests/sdk/signals/fixture.h"

namespace quorrin {
namespace {

class ClientSignals : public SignalsFixture {
 protected:
  struct Timed {
    Json signals;
    Duration took;
  };

  ClientSignals() {
    facts.beforeRead = [this](std::string_view fact) {
      ++reads[fact];
      EXPECT_EQ(runtime.isMainThread(), fact == "screen" || fact == "accessibility") << fact;
      if (delays.contains(fact)) runtime.advance(delays[fact]);
    };
  }

  /// Notes the time at the collection's own end, which a read that blocks may outlast.
  Timed timedCollect(const QuorrinCollectPlan& plan = {}, Queue* caller = nullptr) {
    Timed timed;
    const auto start = runtime.now();
    const auto end = spawn(caller ? *caller : runtime.background(), signals->collect(plan));
    end.then([&](const auto& collected) { timed = {collected.signals, runtime.now() - start}; });
    runtime.wait(end);
    return timed;
  }

  std::map<std::string_view, int> reads;
  std::map<std::string_view, Duration> delays;
};

TEST_F(ClientSignals, PrewarmReturnsAtOnceAndRunsOnce) {
  signals->prewarm();
  EXPECT_TRUE(reads.empty());
  EXPECT_EQ(keychain.operations, 0);

  runtime.settle();
  signals->prewarm();
  runtime.settle();
  EXPECT_EQ(reads["gpuName"], 1);
  EXPECT_EQ(runtime.liveTasks(), 0U);
}

TEST_F(ClientSignals, NothingIsReadThatTheStoredPlanTurnsOff) {
  manifests.ingest(Json{{"collect", standin::signCollectManifest(manifestText())}}, runtime.wallTime());
  collect(manifests.currentPlan(runtime.wallTime()));
  runtime.settle();

  for (const char* fact :
       {"interfaces", "proxySettings", "battery", "outputVolume", "accessibility", "gpuName"}) {
    EXPECT_EQ(reads[fact], 0) << fact;
  }
}

TEST_F(ClientSignals, TheMustTierAndTheProbesAreFreshAndTheBestTierIsOneRequestBehind) {
  collect();
  runtime.settle();
  facts.values.timeZone = "Asia/Tokyo";
  facts.values.outputVolume = 1;
  facts.values.thermalState = ThermalState::critical;
  facts.values.gpuName = "Another GPU";

  Json second = collect();
  EXPECT_EQ(second["env"]["tz"], "Asia/Tokyo");
  EXPECT_EQ(second["env"]["volume_pct"], 100);
  EXPECT_EQ(second["device"]["thermal_state"], 3);
  EXPECT_EQ(second["device"]["gpu_model"], "Example GPU");
  EXPECT_EQ(collect()["device"]["gpu_model"], "Another GPU");
}

TEST_F(ClientSignals, AHungBestTierCosts500Milliseconds) {
  delays["gpuName"] = 1h;
  auto [sent, took] = timedCollect();

  EXPECT_EQ(took, 500ms);
  EXPECT_FALSE(sent["net"].contains("nics"));
  EXPECT_EQ(sent["device"]["model"], "Phone");
}

TEST_F(ClientSignals, AHungKeychainCosts300MillisecondsUntilTheTraitsHaveBeenRead) {
  keychain.slowDown(runtime, 1h);
  auto [sent, took] = timedCollect();
  EXPECT_EQ(took, 300ms);
  EXPECT_FALSE(sent["device"].contains("vendor_id_hash"));

  const int operations = keychain.operations;
  auto later = timedCollect();
  EXPECT_EQ(later.took, 0ms);
  EXPECT_TRUE(later.signals["device"]["vendor_id_hash"].is_string());
  EXPECT_GT(keychain.operations, operations);
}

TEST_F(ClientSignals, HungProbesShare40MillisecondsAndLeaveTheirLastReading) {
  collect();
  runtime.settle();
  delays = {{"outputVolume", 1h}, {"battery", 1h}};
  facts.values.outputVolume = 1;
  facts.values.battery->level = 1;
  auto [sent, took] = timedCollect();

  EXPECT_EQ(took, 40ms);
  EXPECT_EQ(sent["env"]["volume_pct"], 50);
  EXPECT_EQ(sent["battery"]["level"], 25);
}

TEST_F(ClientSignals, ACallerOnTheMainThreadWaitsForNothing) {
  delays = {{"gpuName", 1h}, {"battery", 1h}, {"kernel", 1h}};
  auto [sent, took] = timedCollect({}, &runtime.main());

  EXPECT_EQ(took, 0ms);
  EXPECT_FALSE(sent["device"].contains("gpu_model"));
  EXPECT_EQ(sent["screen"]["width"], 1170);
}

TEST_F(ClientSignals, TwoRequestsUnderANewPlanShareOneRun) {
  signals->prewarm();
  runtime.settle();
  const auto plan = planOf(R"([{"id":"device.hostname_hash","tier":"best"}])");
  delays["hostName"] = 200ms;
  std::vector<int> readsAtEnd;
  for (int request = 0; request < 2; ++request) {
    spawn(runtime.background(), signals->collect(plan)).then([&](const auto& collected) {
      EXPECT_TRUE(collected.signals["device"].contains("hostname_hash"));
      readsAtEnd.push_back(reads["hostName"]);
    });
  }
  runtime.advance(1s);

  ASSERT_EQ(readsAtEnd.size(), 2U);
  EXPECT_EQ(readsAtEnd.front(), 1);
  EXPECT_EQ(reads["hostName"], 2) << "the shared run, and one refresh for the next request";
}

TEST_F(ClientSignals, AnOlderPlansReadingGivesOnlyWhatTheNewPlanWantsOfTheBestTier) {
  collect();
  runtime.settle();
  delays["hostName"] = 1h;
  facts.values.gpuName = "Another GPU";
  auto [sent, took] = timedCollect(planOf(R"([{"id":"device.hostname_hash","tier":"best"},
      {"id":"net.local_ips","tier":"best"}, {"id":"device.gpu_model","tier":"must"}])"));

  EXPECT_EQ(took, 500ms);
  EXPECT_EQ(sent["net"], Json::parse(R"({"local_ips":[]})"));
  EXPECT_EQ(sent["device"]["gpu_model"], "Another GPU");
  EXPECT_FALSE(sent["device"].contains("hostname_hash"));
}

TEST_F(ClientSignals, ASourceThatThrowsCostsOnlyItsOwnSignal) {
  collect();
  facts.beforeRead = [](std::string_view fact) {
    if (fact == "screen" || fact == "battery" || fact == "interfaces") throw std::bad_alloc();
  };
  Json sent = collect();

  EXPECT_EQ(sent["screen"]["width"], nullptr);
  EXPECT_EQ(sent["battery"]["level"], nullptr);
  EXPECT_EQ(sent["net"]["vpn"], nullptr);
  EXPECT_EQ(sent["env"]["locale"], "en-US");
}

TEST_F(ClientSignals, TimingLinesAreLoggedOnlyWhenTheVariableIsExactlyOne) {
  for (const char* value : {"01", "true", " 1"}) {
    host.variables["QUORRIN_SIGNALS_TIMING"] = value;
    collectAfterRestart();
  }
  EXPECT_THAT(host.logged, testing::IsEmpty());

  host.variables["QUORRIN_SIGNALS_TIMING"] = "1";
  collectAfterRestart(planOf(R"([{"id":"net.vpn","tier":"must"}, {"id":"net.nics","tier":"best"}])"));
  EXPECT_THAT(host.logged,
              testing::ElementsAre("[Quorrin] prewarm start", "[Quorrin] prewarm end after 0 ms",
                                   "[Quorrin] signals collected in 0.00 ms (main thread: no)",
                                   "[Quorrin] collect_v=5 collect_hash=plan-5 net keys=nics,vpn"));

  host.logged.clear();
  timedCollect({}, &runtime.main());
  EXPECT_THAT(
      host.logged,
      testing::ElementsAre("[Quorrin] signals collected in 0.00 ms (main thread: yes)",
                           testing::StartsWith("[Quorrin] collect_v=0 collect_hash=" +
                                               std::string(settings::kDefaultCollectHash) + " net keys=")));
}

TEST(AsyncProbe, RunsOnceAtATimeAndOnlyWhenStaleOrForced) {
  FakeRuntime runtime;
  int runs = 0;
  QuorrinAsyncProbe<int> probe(runtime, runtime.background(), 2s, [&] { return ++runs; });

  EXPECT_TRUE(probe.refreshIfStale());
  runtime.wait(probe.refresh());
  runtime.advance(1s);
  EXPECT_FALSE(probe.refreshIfStale());
  runtime.settle();
  EXPECT_EQ(probe.cached(), 1);

  runtime.wait(probe.refresh());
  runtime.advance(2s);
  probe.refreshIfStale();
  EXPECT_EQ(probe.cached(), 2);
  runtime.settle();
  EXPECT_EQ(probe.cached(), 3);
}

}  // namespace
}  // namespace quorrin
