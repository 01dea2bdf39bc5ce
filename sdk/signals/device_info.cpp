#include "sdk/signals/device_info.h"

#include <fmt/core.h>

#include <algorithm>
#include <span>
#include <utility>

#include "sdk/signals/proxy_flags.h"
#include "sdk/signals/readers.h"
#include "sdk/support/json.h"
#include "sdk/support/text.h"

namespace quorrin {
namespace {

using Info = QuorrinEnvironmentDetector::Info;
using Nic = QuorrinEnvironmentDetector::Nic;

constexpr std::size_t kMaxIpv6TextSize = 46;

std::vector<Nic> nicsList(const quorrin_device_info& record) {
  const std::span slots(record.nics);
  std::vector<Nic> nics;
  for (const auto& slot : slots.first(std::clamp<std::ptrdiff_t>(record.nicCount, 0, std::ssize(slots)))) {
    nics.push_back({{"name", stringFromCChars(slot.name)},
                    {"mac", stringFromCChars(slot.mac)},
                    {"ipv4", stringFromCChars(slot.ipv4)},
                    {"ipv6", stringFromCChars({slot.ipv6, kMaxIpv6TextSize})},
                    {"isWireless", slot.wireless != 0}});
  }
  return nics;
}

Info screenInfo(const Screen& screen) {
  Info info{{"devicePixelRatio", screen.scale}, {"screenCount", std::int64_t{screen.count}}};
  const auto width = truncatedInteger(screen.width * screen.scale);
  const auto height = truncatedInteger(screen.height * screen.scale);
  if (width) info["screenWidth"] = *width;
  if (height) info["screenHeight"] = *height;
  if (width && height) info["screenInfo"] = fmt::format("{}x{}", *width, *height);
  return info;
}

}  // namespace

ProxySettingsReadings& ProxySettingsReadings::shared() {
  static auto& readings = *new ProxySettingsReadings(systemRuntime(), systemFacts());
  return readings;
}

std::optional<ProxySettings> ProxySettingsReadings::current() {
  if (!runtime_.isMainThread()) return read();

  bool begins = false;
  std::optional<ProxySettings> last;
  {
    const std::lock_guard lock(mutex_);
    begins = !std::exchange(isReading_, true);
    last = last_;
  }
  if (begins) {
    runtime_.background().post([this] {
      read();
      const std::lock_guard lock(mutex_);
      isReading_ = false;
    });
  }
  return last;
}

std::optional<ProxySettings> ProxySettingsReadings::read() {
  auto settings = facts_.proxySettings();
  const std::lock_guard lock(mutex_);
  return last_ = std::move(settings);
}

Info deviceInfo(const quorrin_device_info& record, const std::optional<ProxySettings>& proxySettings) {
  return {{"platform", stringFromCChars(record.platform)},
          {"arch", stringFromCChars(record.arch)},
          {"cpuCores", record.cpuCores},
          {"totalMemory", record.totalMemory},
          {"freeDisk", record.freeDisk},
          {"totalDisk", record.totalDisk},
          {"envFlags", record.envFlags | proxyFlags(proxySettings)},
          {"screenCount", record.screenCount},
          {"hostname", stringFromCChars(record.hostname)},
          {"username", stringFromCChars(record.username)},
          {"cpuModel", stringFromCChars(record.cpuModel)},
          {"machineId", stringFromCChars(record.machineId)},
          {"macAddresses", stringFromCChars(record.macAddresses)},
          {"diskSerial", stringFromCChars(record.diskSerial)},
          {"localIp", stringFromCChars(record.localIp)},
          {"ssid", stringFromCChars(record.ssid)},
          {"gpuModel", stringFromCChars(record.gpuModel)},
          {"screenInfo", stringFromCChars(record.screenInfo)},
          {"nics", nicsList(record)}};
}

Info sdkDeviceInfo(const std::optional<Screen>& screen, Facts& facts, const Host& host) {
  Info info = screen ? screenInfo(*screen) : Info();
  if (const auto gpu = facts.gpuName()) info["gpuModel"] = *gpu;
  if (const auto model = facts.hardware().model) info["device"] = *model;
  if (const auto version = osVersionString(host.system().version)) info["os_version"] = *version;
  info["manufacturer"] = kSignalsManufacturer;
  return info;
}

}  // namespace quorrin
