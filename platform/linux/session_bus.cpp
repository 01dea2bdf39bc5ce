#include "platform/linux/session_bus.h"

#include <cstdlib>
#include <string_view>

#include "platform/linux/owned.h"

namespace quorrin {
namespace {

using OwnedVariant = Owned<GVariant, g_variant_unref>;

constexpr const char* kBusName = "org.freedesktop.DBus";

}  // namespace

std::string sessionBusAddress() {
  if (const char* const address = secure_getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) {
    return std::string_view(address).find("autolaunch:") == std::string_view::npos ? address : "";
  }
  const char* const runtimeFolder = secure_getenv("XDG_RUNTIME_DIR");
  if (!runtimeFolder || !*runtimeFolder) return {};
  return std::string("unix:path=") + OwnedText(g_dbus_address_escape_value(runtimeFolder)).get() + "/bus";
}

OwnedObject<GDBusConnection> joinBus(const std::string& address, GCancellable* cancel) {
  OwnedObject<GDBusConnection> bus(g_dbus_connection_new_for_address_sync(
      address.c_str(), G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT, nullptr, cancel, nullptr));
  if (!bus) return nullptr;

  const OwnedVariant welcome(g_dbus_connection_call_sync(bus.get(), kBusName, "/org/freedesktop/DBus",
                                                         kBusName, "Hello", nullptr, nullptr,
                                                         G_DBUS_CALL_FLAGS_NONE, -1, cancel, nullptr));
  return welcome ? std::move(bus) : nullptr;
}

}  // namespace quorrin
