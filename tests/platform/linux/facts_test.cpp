#include "platform/facts.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <future>

#include "platform/linux/machine_files.h"
#include "platform/time.h"
#include "testing/temporary_folder.h"

namespace quorrin {
namespace {

class MachineFilesTest : public testing::Test {
 protected:
  void write(const std::string& name, const std::string& text) {
    std::filesystem::create_directories((root.path() / name).parent_path());
    std::ofstream(root.path() / name) << text << '\n';
  }

  TemporaryFolder root;
  MachineFiles files{root.path()};
};

TEST_F(MachineFilesTest, WithoutFilesEverythingIsUnknown) {
  write("sys/class/dmi/id/board_name", "   ");
  // What firmware says where its maker wrote nothing.
  write("sys/class/dmi/id/product_name", "To Be Filled By O.E.M.");
  EXPECT_FALSE(files.model() || files.board() || files.processor() || files.gpuName() || files.battery() ||
               files.timeZone());
}

TEST_F(MachineFilesTest, NamesAreTrimmedAndMadeValid) {
  write("sys/firmware/devicetree/base/model", std::string("Single Board\0", 13));
  EXPECT_EQ(files.model(), "Single Board");

  write("sys/class/dmi/id/product_name", "Caf\xe9 9  ");
  write("proc/cpuinfo", "processor\t: 0\nmodel\t\t: 85\nmodel name\t: Fast CPU @ 3GHz");
  EXPECT_EQ(files.model(), "Caf\uFFFD 9");
  EXPECT_EQ(files.processor(), "Fast CPU @ 3GHz");
}

TEST_F(MachineFilesTest, FirmwarePlaceholdersNameNoModelOrBoard) {
  for (const char* placeholder :
       {"To be filled by O.E.M.", "O.E.M.", "OEM", "System Product Name", "Base Board Product Name",
        "Default string", "System Name", "Unknown", "Not Available", "N/A", "INVALID", "All Series",
        "Type1ProductConfigId", "Type2 - Board Product Name1", "0123456789", "-"}) {
    write("sys/class/dmi/id/product_name", placeholder);
    write("sys/class/dmi/id/board_name", placeholder);
    EXPECT_EQ(files.model(), std::nullopt) << placeholder;
    EXPECT_EQ(files.board(), std::nullopt) << placeholder;
  }
  for (const char* name :
       {"ThinkPad X1 Carbon Gen 9", "20XW0055US", "MS-7C02", "Standard PC (Q35 + ICH9, 2009)",
        "Virtual Machine", "NanoPi R4S", "Z390 AORUS PRO", "Type C Dock 2"}) {
    write("sys/class/dmi/id/product_name", name);
    EXPECT_EQ(files.model(), name);
  }
}

TEST_F(MachineFilesTest, TheGpuIsLookedUpUnderItsOwnVendor) {
  write("sys/class/drm/card0/device/vendor", "0x1b2c");
  write("sys/class/drm/card0/device/device", "0x0042");
  write("usr/share/misc/pci.ids",
        "1a00  Other\n\t0042  Sound card\n1b2c  Maker\n# note\n\t0041  Old\n\t\t0042 0001  Variant\n\t0042  "
        "Quick GPU");
  EXPECT_EQ(files.gpuName(), "Quick GPU");
}

TEST_F(MachineFilesTest, TheBatteryIsTheMachinesOwn) {
  write("sys/class/power_supply/AC/type", "Mains");
  write("sys/class/power_supply/A_mouse/type", "Battery");
  write("sys/class/power_supply/A_mouse/scope", "Device");
  write("sys/class/power_supply/BAT0/type", "Battery");
  write("sys/class/power_supply/BAT0/present", "0");
  EXPECT_FALSE(files.battery());

  write("sys/class/power_supply/BAT1/type", "Battery");
  write("sys/class/power_supply/BAT1/capacity", "80");
  using enum Battery::State;
  for (const auto& [status, state] : {std::pair{"Discharging", unplugged},
                                      {"Charging", charging},
                                      {"Not charging", full},
                                      {"Unknown", unknown}}) {
    write("sys/class/power_supply/BAT1/status", status);
    EXPECT_EQ(files.battery().value().state, state) << status;
    EXPECT_EQ(files.battery().value().level, 0.8);
  }
}

TEST_F(MachineFilesTest, ThePathIsThatOfThePreferredDefaultRoutes) {
  const std::string any(32, '0');
  const auto kinds = [&] {
    NetworkPath path;
    files.markDefaultRoutes(path);
    return std::string() + (path.wifi ? "w" : "") + (path.cellular ? "c" : "") + (path.ethernet ? "e" : "") +
           (path.other ? "o" : "");
  };
  write("sys/class/net/eth0/type", "1");
  write("sys/class/net/wlan0/type", "1");
  write("sys/class/net/wlan0/phy80211/name", "phy0");
  write("sys/class/net/wwan0/uevent", "DEVTYPE=wwan");
  const std::string routes =
      "Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT\n"
      "eth0 0000A8C0 00000000 0001 0 0 0 00FFFFFF 0 0 0\n"
      "wlan0 00000000 0101A8C0 0003 0 0 600 00000000 0 0 0\n";
  const std::string rejected = any + " 00 " + any + " 00 " + any + " ffffffff 1 0 00200200 lo\n";

  write("proc/net/route", routes);
  write("proc/net/ipv6_route", rejected);
  EXPECT_EQ(kinds(), "w");

  write("proc/net/route", routes + "eth0 00000000 0100A8C0 0003 0 0 100 00000000 0 0 0");
  write("proc/net/ipv6_route", rejected + any + " 00 " + any + " 00 " + any + " 00000400 1 0 00000003 wwan0");
  EXPECT_EQ(kinds(), "ce");
}

TEST_F(MachineFilesTest, TheTimeZoneIsANameAndNeverAPath) {
  write("etc/timezone", "Etc/UTC");
  EXPECT_EQ(files.timeZone(), "Etc/UTC");
  std::filesystem::create_symlink("../usr/share/zoneinfo/Europe/Paris", root.path() / "etc/localtime");
  EXPECT_EQ(files.timeZone(), "Europe/Paris");

  setenv("TZ", ":Asia/Tokyo", 1);
  EXPECT_EQ(systemFacts().timeZone(), "Asia/Tokyo");
  setenv("TZ", ":/home/ada/zone", 1);
  EXPECT_EQ(systemFacts().timeZone(), MachineFiles().timeZone());
}

TEST_F(MachineFilesTest, TheSystemsVersionIsTheDistributionsWhenItIsOneOfNumbers) {
  const auto version = [&](const std::string& release) {
    write("etc/os-release", release);
    const auto found = files.systemVersion();
    return found ? std::tuple(found->major, found->minor, found->patch) : std::tuple(-1, -1, -1);
  };
  EXPECT_EQ(version("NAME=Debian\nVERSION_ID=\"12\""), std::tuple(12, 0, 0));
  EXPECT_EQ(version("VERSION_ID='22.04'"), std::tuple(22, 4, 0));
  EXPECT_EQ(version("VERSION_ID=3.18.4"), std::tuple(3, 18, 4));
  for (const char* unknown : {"PRETTY_NAME=\"Debian GNU/Linux trixie/sid\"", "VERSION_ID=rolling",
                              "VERSION_ID=\"\"", "VERSION_ID=-1", "VERSION_ID=1.2.3.4", "VERSION_ID=12.",
                              "VERSION_ID=9-beta", "VERSION_ID=99999999999", "VERSION_ID=\"12"}) {
    EXPECT_EQ(version(unknown), std::tuple(-1, -1, -1)) << unknown;
  }

  // The second file counts only where the first is missing.
  write("usr/lib/os-release", "VERSION_ID=39");
  EXPECT_EQ(version("ID=arch"), std::tuple(-1, -1, -1));
  std::filesystem::remove(root.path() / "etc/os-release");
  EXPECT_EQ(files.systemVersion().value().major, 39);
}

TEST(LinuxFacts, TheLoopbackHasTheSdksOwnNumbers) {
  const auto entries = systemFacts().interfaces().value();
  const auto loopback = std::ranges::find(entries, "127.0.0.1", &IfEntry::address);

  ASSERT_NE(loopback, entries.end());
  EXPECT_EQ(loopback->flags, 9U);
  EXPECT_EQ(static_cast<int>(loopback->family), 2);
  EXPECT_TRUE(std::ranges::any_of(entries, [&](const IfEntry& entry) {
    return entry.name == loopback->name && static_cast<int>(entry.family) == 18 &&
           entry.mac == Bytes(6, '\0');
  }));
}

TEST(LinuxFacts, ProxiesComeFromTheVariablesWithoutTheirCredentials) {
  for (const char* name :
       {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"}) {
    unsetenv(name);
  }
  EXPECT_FALSE(systemFacts().proxySettings().value().https.isEnabled);

  setenv("https_proxy", "http://ada:p@ss/word@proxy.example:3128/", 1);
  // GIO's resolvers send nothing through it.
  setenv("ALL_PROXY", "socks5h://localhost:1080", 1);
  const auto settings = systemFacts().proxySettings().value();
  EXPECT_TRUE(settings.https.isEnabled && !settings.socks.isEnabled && !settings.http.isEnabled);
  EXPECT_EQ(settings.https.host, "proxy.example:3128");
}

TEST(LinuxFacts, ThePathArrivesWithoutTheAppsMainLoop) {
  const auto first = std::make_shared<std::promise<NetworkPath>>();
  auto path = first->get_future();
  systemFacts().watchNetworkPath([first, isFirst = true](const NetworkPath& update) mutable {
    if (std::exchange(isFirst, false)) first->set_value(update);
  });

  ASSERT_EQ(path.wait_for(60s), std::future_status::ready);
  const NetworkPath update = path.get();
  GNetworkMonitor* const monitor = g_network_monitor_get_default();
  EXPECT_EQ(update.satisfied, g_network_monitor_get_network_available(monitor) != 0);

  // The others answer "not metered" without knowing.
  const std::string kind = G_OBJECT_TYPE_NAME(monitor);
  const bool canTell = kind == "GNetworkMonitorNM" || kind == "GNetworkMonitorPortal";
  EXPECT_EQ(update.expensive,
            canTell ? std::optional(g_network_monitor_get_network_metered(monitor) != 0) : std::nullopt)
      << kind;
}

}  // namespace
}  // namespace quorrin
