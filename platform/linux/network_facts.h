#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/facts.h"

namespace quorrin {

std::optional<std::vector<IfEntry>> readInterfaces();

/// Calls back from a thread of its own, which needs nothing of the app's main loop.
void startPathMonitor(std::function<void(const NetworkPath&)> onChange);

/// The sorted names of the interfaces that carry traffic: up, running and not the loopback. Linux keeps no
/// settings for single interfaces, so these stand for the interfaces that have some. Nothing when the
/// system cannot list its interfaces.
std::optional<std::vector<std::string>> scopedInterfaceNames();

}  // namespace quorrin
