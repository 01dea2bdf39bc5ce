// The whole floor on the real backend, with real threads.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gdk/gdk.h>
#include <gmock/gmock.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <quorrin/environment_detector.h>
#include <quorrin/linux.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "sdk/signals/client_signals.h"
#include "sdk/signals/network_signals.h"
#include "sdk/signals/proxy_flags.h"
#include "sdk/signals/values.h"
#include "testing/main_loop.h"
#include "testing/temporary_folder.h"
#include "testing/virtual_display.h"
#include "tests/sdk/signals/manifests.h"

namespace quorrin {
namespace {

/// A tunnel such as a VPN's, with its program attached, in a network namespace that holds nothing else but
/// the loopback. Only the thread that makes it moves into that namespace, and the tunnel goes with the
/// object, the namespace with the thread.
class Tunnel {
 public:
  static constexpr const char* kName = "tun7";

  Tunnel() {
    if (unshare(CLONE_NEWNET) != 0) {
      refusal = std::string("the machine forbids network namespaces: ") + std::strerror(errno);
      return;
    }
    control_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    device_ = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    ifreq request = named(kName);
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    if (device_ < 0 || ioctl(device_, TUNSETIFF, &request) != 0) {
      refusal = std::string("the machine forbids tun devices: ") + std::strerror(errno);
      return;
    }
    request = named(kName);
    auto& address = *reinterpret_cast<sockaddr_in*>(&request.ifr_addr);
    address.sin_family = AF_INET;
    inet_pton(AF_INET, "10.7.0.1", &address.sin_addr);
    EXPECT_EQ(ioctl(control_, SIOCSIFADDR, &request), 0) << std::strerror(errno);
    setLink("lo", true);
    setLink(kName, true);
  }

  ~Tunnel() {
    if (device_ >= 0) close(device_);
    if (control_ >= 0) close(control_);
  }

  Tunnel(const Tunnel&) = delete;
  Tunnel& operator=(const Tunnel&) = delete;

  void setLink(const char* name, bool up) const {
    ifreq request = named(name);
    ASSERT_EQ(ioctl(control_, SIOCGIFFLAGS, &request), 0) << std::strerror(errno);
    request.ifr_flags = static_cast<short>(up ? request.ifr_flags | IFF_UP : request.ifr_flags & ~IFF_UP);
    ASSERT_EQ(ioctl(control_, SIOCSIFFLAGS, &request), 0) << std::strerror(errno);
  }

  /// Why the machine would not have one. Empty once it is up.
  std::string refusal;

 private:
  static ifreq named(const char* name) {
    ifreq request{};
    std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
    return request;
  }

  int control_ = -1;
  int device_ = -1;
};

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

TEST_F(ThisMachine, ATunnelThatCarriesTrafficIsScopedAndSetsTheVpnFlagsUntilItIsDown) {
  const auto vpnFlag = [] {
    const auto flags =
        std::get<std::uint32_t>(QuorrinEnvironmentDetector::collectDeviceInfo().at("envFlags"));
    return (flags & kScopedVpnFlag) != 0;
  };
  std::string refusal;
  std::thread([&] {
    const Tunnel tunnel;
    refusal = tunnel.refusal;
    if (!refusal.empty()) return;

    EXPECT_THAT(systemFacts().proxySettings().value().scopedInterfaces, testing::ElementsAre(Tunnel::kName));
    EXPECT_TRUE(vpnFlag());
    EXPECT_TRUE(hasVpnInterface(systemFacts().interfaces().value()));

    tunnel.setLink(Tunnel::kName, false);
    EXPECT_THAT(systemFacts().proxySettings().value().scopedInterfaces, testing::IsEmpty());
    EXPECT_FALSE(vpnFlag());
    EXPECT_FALSE(hasVpnInterface(systemFacts().interfaces().value()));
  }).join();
  if (!refusal.empty()) GTEST_SKIP() << refusal;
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
