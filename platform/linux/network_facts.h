#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/facts.h"

namespace quorrin {

std::optional<std::vector<IfEntry>> readInterfaces();

/// From the host's options and the standard variables. Linux has no settings for single interfaces.
ProxySettings readProxySettings();

/// Calls back from a thread of its own, which needs nothing of the app's main loop.
void startPathMonitor(std::function<void(const NetworkPath&)> onChange);

}  // namespace quorrin
