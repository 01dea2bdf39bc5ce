#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "testing/virtual_display.h"

// The kinds of display behind `VirtualDisplay`. Each returns once its server is at work.

namespace quorrin {

/// An Xvfb; for `Kind::weston`, with weston inside it.
std::unique_ptr<VirtualDisplay> startXServer(VirtualDisplay::Kind kind);
std::unique_ptr<VirtualDisplay> startMutter();

/// A new connection to the server that listens on the Unix socket at `socket`, or -1. The socket's file is
/// there a moment before the server listens on it.
int connectTo(const std::filesystem::path& socket);

/// Whether a Wayland compositor takes a client on `socket` and answers it within `limit`, offering the shell
/// that GTK's windows need.
bool answersWaylandClients(const std::filesystem::path& socket,
                           std::chrono::milliseconds limit = std::chrono::seconds(1));

/// Points GTK, in this process and the programs it starts, at a Wayland compositor.
void useWayland(const std::string& socket, const std::filesystem::path& runtimeDirectory);

}  // namespace quorrin
