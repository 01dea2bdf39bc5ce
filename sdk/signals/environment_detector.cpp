#include <quorrin/environment_detector.h>

#include <future>

#include "platform/runtime.h"
#include "sdk/signals/device_info.h"
#include "sdk/support/text.h"

namespace quorrin {
namespace {

quorrin_device_info deviceRecord() {
  quorrin_device_info record{};
  quorrin_collect_device_info(&record);
  return record;
}

/// The one place where the SDK blocks a thread: the app has asked for an answer on the spot.
std::optional<Screen> waitForScreen() {
  const auto read =
      std::make_shared<std::packaged_task<std::optional<Screen>()>>([] { return systemFacts().screen(); });
  auto screen = read->get_future();
  systemRuntime().runOnMainThread([read] { (*read)(); });
  return screen.get();
}

}  // namespace

QuorrinEnvironmentDetector::Info QuorrinEnvironmentDetector::collectDeviceInfo() noexcept try {
  return deviceInfo(deviceRecord(), ProxySettingsReadings::shared().current());
} catch (...) {
  return {};
}

QuorrinEnvironmentDetector::Info QuorrinEnvironmentDetector::collectSdkDeviceInfo() noexcept try {
  return sdkDeviceInfo(waitForScreen(), systemFacts(), systemHost());
} catch (...) {
  return {};
}

std::string QuorrinEnvironmentDetector::fingerprint() noexcept try {
  const quorrin_device_info record = deviceRecord();
  char digits[65] = {};
  quorrin_generate_fingerprint(&record, digits);
  return stringFromCChars(digits);
} catch (...) {
  return {};
}

}  // namespace quorrin
