#pragma once

#include <quorrin/environment_detector.h>
#include <quorrin/native.h>

#include <optional>

#include "platform/facts.h"
#include "platform/host.h"

namespace quorrin {

/// What `QuorrinEnvironmentDetector::collectDeviceInfo` makes of a record and the proxy settings.
QuorrinEnvironmentDetector::Info deviceInfo(const quorrin_device_info& record,
                                            const std::optional<ProxySettings>& proxySettings);

/// What `QuorrinEnvironmentDetector::collectSdkDeviceInfo` makes of a machine and its screen.
QuorrinEnvironmentDetector::Info sdkDeviceInfo(const std::optional<Screen>& screen, Facts& facts,
                                               const Host& host);

}  // namespace quorrin
