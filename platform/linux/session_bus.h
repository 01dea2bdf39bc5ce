#pragma once

#include <gio/gio.h>

#include <string>

#include "platform/linux/glib_owned.h"

// The desktop's session bus, reached on connections of the SDK's own. Any thread.

namespace quorrin {

/// The address of the session bus, or empty when there is none but one that would have to be launched.
std::string sessionBusAddress();

/// A connection of its own to the bus at `address`, or null. The app's shared connection ends the process
/// when the bus goes away, and GLib would say "Hello" to the bus by itself, in a call that cannot be
/// cancelled.
OwnedObject<GDBusConnection> joinBus(const std::string& address, GCancellable* cancel);

}  // namespace quorrin
