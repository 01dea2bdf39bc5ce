#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/facts.h"

namespace quorrin {

std::optional<std::vector<IfEntry>> readInterfaces();

/// Calls back from a thread of its own, which needs nothing of the app's main loop.
void startPathMonitor(std::function<void(const NetworkPath&)> onChange);

}  // namespace quorrin
