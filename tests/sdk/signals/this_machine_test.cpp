// The whole floor on the real backend, with real threads.
#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <quorrin/environment_detector.h>
#include <quorrin/linux.h>
#include <sys/utsname.h>

#include "sdk/signals/client_signals.h"
#include "sdk/signals/values.h"
#include "testing/main_loop.h"
#include "testing/temporary_folder.h"
#include "testing/virtual_display.h"
#include "tests/sdk/signals/manifests.h"

namespace quorrin {
namespace {

class ThisMachine : public testing::Test {
 protected:
  ThisMachine() { setHostOptions({.appId = "io.quorrin.test", .stateDirectory = state_.path()}); }

  /// Plays the main loop until `promise` is resolved.
  template <class T>
  static T wait(const Promise<T>& promise) {
    const auto result = std::make_shared<std::optional<T>>();
    promise.then(
        [result](const T& value) { systemRuntime().main().post([result, value] { *result = value; }); });
    EXPECT_TRUE(runMainLoopUntil([&] { return result->has_value(); }));
    return result->value_or(T());
  }

  static auto startCollecting(const QuorrinCollectPlan& plan = {}) {
    return spawn(systemRuntime().background(), QuorrinClientSignals::shared().collect(plan));
  }

  /// On a busy machine the first requests may go without the slower signals.
  static Json collectWith(const char* key) {
    const auto limit = systemRuntime().now() + 60s;
    Json sent;
    while (!sent.contains(Json::json_pointer(key)) && systemRuntime().now() < limit) {
      sent = wait(startCollecting()).signals;
    }
    return sent;
  }

 private:
  TemporaryFolder state_;
};

TEST_F(ThisMachine, SendsItsRealValuesWithoutADisplay) {
  if (gdk_display_get_default()) GTEST_SKIP() << "an earlier test in this process has opened one";
  utsname names{};
  ASSERT_EQ(uname(&names), 0);
  Json sent = collectWith("/device/kern_ostype");

  EXPECT_EQ(sent.size(), 8U);
  EXPECT_TRUE(writeJson(sent));
  EXPECT_EQ(sent["device"]["kern_osversion"], names.release);
  EXPECT_EQ(sent["device"]["hostname_hash"], orNull(shortHash(names.nodename)));
  EXPECT_GE(sent["device"]["cpu_cores"], 1);
  EXPECT_GT(sent["device"]["mem_bytes"], 1'000'000);
  EXPECT_EQ(sent["screen"]["width"], nullptr);
  EXPECT_EQ(gdk_display_get_default(), nullptr);
  EXPECT_TRUE(collectWith("/net/transport")["net"]["transport"].is_array());
  EXPECT_TRUE(collectWith("/net/nics")["net"]["nics"].is_array());
}

TEST_F(ThisMachine, SendsTheScreenOfTheAppsDisplay) {
  VirtualDisplay::shared();
  ASSERT_TRUE(gdk_init_check(nullptr, nullptr));
  Json screen = wait(startCollecting()).signals["screen"];

  EXPECT_EQ(screen["width"], VirtualDisplay::kWidth);
  EXPECT_EQ(screen["height"], VirtualDisplay::kHeight);
  EXPECT_EQ(screen["count"], 1);

  const auto info = QuorrinEnvironmentDetector::collectSdkDeviceInfo();
  EXPECT_EQ(std::get<std::string>(info.at("screenInfo")), "1024x768");
  EXPECT_EQ(wait(runOn(systemRuntime().background(), QuorrinEnvironmentDetector::collectSdkDeviceInfo)),
            info);
}

TEST_F(ThisMachine, CollectionsUnderChangingPlansRunSideBySide) {
  const QuorrinCollectPlan plans[] = {{}, planOf(R"([{"id":"net.nics","tier":"best"}])")};
  std::vector<Promise<QuorrinClientSignals::Collected>> collections;
  for (std::size_t n = 0; n < 16; ++n) collections.push_back(startCollecting(plans[n % 2]));

  for (std::size_t n = 0; n < collections.size(); ++n) {
    Json sent = wait(collections[n]).signals;
    EXPECT_EQ(sent["env"]["collect_v"], plans[n % 2].version());
    EXPECT_EQ(sent["app"].contains("first_launch_ts"), n % 2 == 0);
  }
}

}  // namespace
}  // namespace quorrin
