#pragma once

#include <quorrin/export.h>

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace quorrin {

/// Tells an app about the device, outside any verification. Nothing here uses the network, and the SDK need
/// not be initialised. Safe to use from any thread; when memory runs out, a call gives an empty result.
class QuorrinEnvironmentDetector {
 public:
  /// The texts "name", "mac", "ipv4" and "ipv6", and the flag "isWireless".
  using Nic = std::map<std::string, std::variant<std::string, bool>>;
  using Value = std::variant<std::string, std::int32_t, std::uint32_t, std::int64_t, std::uint64_t, double,
                             std::vector<Nic>>;
  using Info = std::map<std::string, Value>;

  QuorrinEnvironmentDetector() = delete;

  /// The native core's device record, of which only "platform", "arch" and "envFlags" are ever filled.
  ///
  /// - `std::string`: "platform", "arch", "hostname", "username", "cpuModel", "machineId", "macAddresses",
  ///   "diskSerial", "localIp", "ssid", "gpuModel", "screenInfo"
  /// - `std::int32_t`: "cpuCores", "screenCount"
  /// - `std::uint64_t`: "totalMemory", "freeDisk", "totalDisk"
  /// - `std::uint32_t`: "envFlags", where bit 26 says that the system's proxy settings name a VPN's interface
  ///   and bit 27 that a proxy is set. On the main thread, which it never holds, these two come from the last
  ///   reading of the settings, made in the background: the first call there has neither.
  /// - `std::vector<Nic>`: "nics"
  QUORRIN_API static Info collectDeviceInfo() noexcept;

  /// The screen, the graphics processor and the model. What is unknown has no key.
  ///
  /// - `std::int64_t`: "screenWidth" and "screenHeight" in pixels, "screenCount"
  /// - `double`: "devicePixelRatio"
  /// - `std::string`: "screenInfo" (such as "1920x1080"), "gpuModel", "os_version", "device", "manufacturer"
  ///
  /// Called from another thread, it blocks until the main loop has read the screen.
  QUORRIN_API static Info collectSdkDeviceInfo() noexcept;

  /// The device record's SHA-256, as 64 lowercase hex digits. It is the same on every device.
  QUORRIN_API static std::string fingerprint() noexcept;
};

}  // namespace quorrin
