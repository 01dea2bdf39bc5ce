#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "testing/virtual_display.h"

// The kinds of display behind `VirtualDisplay`. Each returns once its server is at work.

namespace quorrin {

/// An Xvfb; for `Kind::weston`, with weston inside it.
std::unique_ptr<VirtualDisplay> startXServer(VirtualDisplay::Kind kind);
std::unique_ptr<VirtualDisplay> startMutter();

/// Points GTK, in this process and the programs it starts, at a Wayland compositor.
void useWayland(const std::string& socket, const std::filesystem::path& runtimeDirectory);

}  // namespace quorrin
