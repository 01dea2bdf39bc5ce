#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/bytes.h"

namespace quorrin {

/// What stays the same while the process lives.
struct Hardware {
  /// The name that the device is sold under.
  std::optional<std::string> model;
  std::optional<std::string> board;
  std::optional<std::string> processor;
  std::optional<int> processorCount;
  std::optional<std::uint64_t> memoryBytes;
};

struct Kernel {
  std::optional<std::string> name;
  std::optional<std::string> release;
  std::optional<std::string> version;
};

/// The main screen.
struct Screen {
  /// In points, each of which is `scale` pixels wide.
  double width = 0;
  double height = 0;
  double scale = 1;
  /// In the panel's own pixels, `nativeScale` of them to a point.
  double nativeWidth = 0;
  double nativeHeight = 0;
  double nativeScale = 1;
  /// Zero when the screen does not tell.
  double framesPerSecond = 0;
  /// Whether it is being recorded, mirrored or cast.
  std::optional<bool> isCaptured;
  /// How many screens are attached, this one included.
  int count = 1;
};

struct Accessibility {
  bool switchControl = false;
  bool assistiveTouch = false;
  bool guidedAccess = false;
};

struct Battery {
  enum class State { unknown, unplugged, charging, full };

  State state = State::unknown;
  /// From 0 to 1.
  std::optional<double> level;
};

enum class ThermalState { nominal, fair, serious, critical };

struct Biometrics {
  enum class Sensor { none, fingerprint, face, iris, other };

  Sensor sensor = Sensor::none;
  /// Whether the user could authenticate with it right now.
  bool isUsable = false;
};

/// Where an app store leaves its receipt for the app.
struct StoreReceipt {
  std::string fileName;
  bool exists = false;
};

/// One address of a network interface. The numbers are those that the SDK uses on every system.
struct IfEntry {
  enum class Family { ipv4 = 2, link = 18, ipv6 = 30 };
  static constexpr std::uint32_t kUp = 1;
  static constexpr std::uint32_t kLoopback = 8;

  std::string name;
  std::uint32_t flags = 0;
  Family family = Family::ipv4;
  /// Whether an IPv6 address lies in fe80::/10.
  bool isLinkLocal = false;
  /// An IP address in print, without a zone. Empty for the link layer.
  std::string address;
  /// Empty but for the link layer.
  Bytes mac;
  std::optional<bool> isWireless;
};

/// The way by which traffic leaves the device.
struct NetworkPath {
  /// Whether there is such a way at all.
  bool satisfied = false;
  bool wifi = false;
  bool cellular = false;
  bool ethernet = false;
  bool other = false;
  /// Whether it is metered. Nothing where the system keeps no such setting.
  std::optional<bool> expensive;
  /// Whether the user has asked apps to save data.
  std::optional<bool> constrained;
};

struct ProxySettings {
  struct Proxy {
    bool isEnabled = false;
    /// Never with a user name or a password.
    std::string host;
  };

  Proxy http;
  Proxy https;
  Proxy socks;
  Proxy autoConfiguration;
  /// The interfaces that have settings of their own. Where a system has no such settings, those that carry
  /// traffic stand for them.
  std::vector<std::string> scopedInterfaces;
};

/// A phone or VoIP call.
struct PhoneCall {
  bool hasEnded = false;
};

/// What the machine can tell about itself; whatever it cannot tell is nothing. Every text is valid UTF-8.
///
/// Unless it says otherwise, a call is safe from any thread but may block: keep it off the main thread.
class Facts {
 public:
  virtual ~Facts() = default;

  virtual Hardware hardware() = 0;
  virtual Kernel kernel() = 0;
  virtual std::optional<std::string> gpuName() = 0;
  virtual std::optional<std::string> hostName() = 0;
  /// An identifier such as "Europe/Paris".
  virtual std::optional<std::string> timeZone() = 0;

  /// Main thread only.
  virtual std::optional<Screen> screen() = 0;
  /// Main thread only.
  virtual std::optional<Accessibility> accessibility() = 0;

  virtual std::optional<Battery> battery() = 0;
  virtual std::optional<ThermalState> thermalState() = 0;
  /// From 0 to 1.
  virtual std::optional<double> outputVolume() = 0;
  virtual std::optional<bool> hasPasscode() = 0;
  virtual std::optional<Biometrics> biometrics() = 0;

  /// Whether the app was made for a phone and runs on a desktop.
  virtual bool isPhoneAppOnDesktop() = 0;
  virtual std::optional<StoreReceipt> storeReceipt() = 0;

  /// One entry for each address, in the system's order.
  virtual std::optional<std::vector<IfEntry>> interfaces() = 0;
  virtual std::optional<ProxySettings> proxySettings() = 0;

  /// These two return at once. They call back, on any thread, as soon as the state is known and after each
  /// change, for as long as the process lives; where it cannot be known, never.
  virtual void watchNetworkPath(std::function<void(const NetworkPath&)> onChange) = 0;
  virtual void watchCalls(std::function<void(const std::vector<PhoneCall>&)> onChange) = 0;
};

Facts& systemFacts();

}  // namespace quorrin
