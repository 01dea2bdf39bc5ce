#pragma once

#include <quorrin/environment_detector.h>
#include <quorrin/native.h>

#include <mutex>
#include <optional>

#include "platform/facts.h"
#include "platform/host.h"
#include "platform/runtime.h"

namespace quorrin {

/// What `QuorrinEnvironmentDetector::collectDeviceInfo` makes of a record and the proxy settings.
QuorrinEnvironmentDetector::Info deviceInfo(const quorrin_device_info& record,
                                            const std::optional<ProxySettings>& proxySettings);

/// The proxy settings for `QuorrinEnvironmentDetector::collectDeviceInfo`. Reading them can wait for a
/// desktop service, so off the main thread they are read on the spot, and on it they are as last read, while
/// a reading begins in the background: nothing until the first has ended. Safe to use from any thread.
class ProxySettingsReadings {
 public:
  ProxySettingsReadings(Runtime& runtime, Facts& facts) : runtime_(runtime), facts_(facts) {}
  static ProxySettingsReadings& shared();

  std::optional<ProxySettings> current();

 private:
  std::optional<ProxySettings> read();

  Runtime& runtime_;
  Facts& facts_;
  std::mutex mutex_;
  std::optional<ProxySettings> last_;
  bool isReading_ = false;
};

/// What `QuorrinEnvironmentDetector::collectSdkDeviceInfo` makes of a machine and its screen.
QuorrinEnvironmentDetector::Info sdkDeviceInfo(const std::optional<Screen>& screen, Facts& facts,
                                               const Host& host);

}  // namespace quorrin
