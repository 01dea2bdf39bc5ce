#include "platform/facts.h"

#include <gdk/gdk.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cmath>

#include "platform/host.h"
#include "platform/linux/machine_files.h"
#include "platform/linux/network_facts.h"
#include "platform/linux/system_proxy.h"
#include "platform/linux/valid_utf8.h"

namespace quorrin {
namespace {

Hardware readHardware() {
  const MachineFiles files;
  Hardware hardware{.model = files.model(), .board = files.board(), .processor = files.processor()};
  if (const long count = sysconf(_SC_NPROCESSORS_CONF); count > 0) {
    hardware.processorCount = static_cast<int>(count);
  }
  if (const long pages = sysconf(_SC_PHYS_PAGES); pages > 0) {
    hardware.memoryBytes = static_cast<std::uint64_t>(pages) * sysconf(_SC_PAGESIZE);
  }
  return hardware;
}

/// The SDK never opens a display just to look at it.
std::optional<Screen> readScreen() {
  GdkDisplay* const display = gdk_display_get_default();
  if (!display) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return std::nullopt;

  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  const double width = area.width;
  const double height = area.height;
  const double scale = gdk_monitor_get_scale_factor(monitor);
  return Screen{.width = width,
                .height = height,
                .scale = scale,
                .nativeWidth = width * scale,
                .nativeHeight = height * scale,
                .nativeScale = scale,
                .framesPerSecond = std::round(gdk_monitor_get_refresh_rate(monitor) / 1000.0),
                .count = gdk_display_get_n_monitors(display)};
}

class LinuxFacts final : public Facts {
 public:
  Hardware hardware() override {
    static const auto& hardware = *new Hardware(readHardware());
    return hardware;
  }

  Kernel kernel() override {
    utsname names{};
    if (uname(&names) != 0) return {};
    return {validUtf8(names.sysname), validUtf8(names.release), validUtf8(names.version)};
  }

  std::optional<std::string> gpuName() override {
    static const auto& name = *new std::optional<std::string>(MachineFiles().gpuName());
    return name;
  }

  std::optional<std::string> hostName() override {
    utsname names{};
    return uname(&names) == 0 ? std::optional(validUtf8(names.nodename)) : std::nullopt;
  }

  std::optional<std::string> timeZone() override {
    std::string chosen = zoneName(systemHost().environment("TZ").value_or(""));
    if (!chosen.empty()) return chosen;
    return MachineFiles().timeZone();
  }

  std::optional<Screen> screen() override { return readScreen(); }
  std::optional<Battery> battery() override { return MachineFiles().battery(); }
  std::optional<std::vector<IfEntry>> interfaces() override { return readInterfaces(); }

  /// One reading, like the settings of a system that keeps both together: without its interfaces it would
  /// say that none carries traffic.
  std::optional<ProxySettings> proxySettings() override {
    std::optional<ProxySettings> settings = readProxySettings();
    auto scoped = scopedInterfaceNames();
    if (!settings || !scoped) return std::nullopt;
    settings->scopedInterfaces = std::move(*scoped);
    return settings;
  }

  void watchNetworkPath(std::function<void(const NetworkPath&)> onChange) override {
    startPathMonitor(std::move(onChange));
  }

  // What a Linux desktop does not have, or has no one way to tell.
  std::optional<Accessibility> accessibility() override { return std::nullopt; }
  std::optional<ThermalState> thermalState() override { return std::nullopt; }
  std::optional<double> outputVolume() override { return std::nullopt; }
  std::optional<bool> hasPasscode() override { return std::nullopt; }
  std::optional<Biometrics> biometrics() override { return std::nullopt; }
  bool isPhoneAppOnDesktop() override { return false; }
  std::optional<StoreReceipt> storeReceipt() override { return std::nullopt; }
  void watchCalls(std::function<void(const std::vector<PhoneCall>&)> /*onChange*/) override {}
};

}  // namespace

Facts& systemFacts() {
  static auto& facts = *new LinuxFacts;
  return facts;
}

}  // namespace quorrin
