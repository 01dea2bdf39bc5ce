#include "platform/linux/ui/color_scheme.h"

#include <gio/gio.h>

#include <optional>
#include <string_view>

#include "platform/linux/glib_owned.h"
#include "platform/linux/session_bus.h"
#include "platform/runtime.h"

namespace quorrin {
namespace {

using namespace std::chrono_literals;
using OwnedVariant = Owned<GVariant, g_variant_unref>;

/// A portal that is not there answers at once; one that hangs must not hold the dialog up for long.
constexpr auto kPortalLimit = 500ms;

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";

/// The portal's values of "color-scheme".
enum class ColorScheme : guint32 { noPreference = 0, dark = 1, light = 2 };

std::optional<ColorScheme> readPortal(GDBusConnection* bus, GCancellable* cancel) {
  OwnedVariant value(g_dbus_connection_call_sync(
      bus, kPortalName, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "Read",
      g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, -1, cancel, nullptr));
  if (!value) return std::nullopt;
  value.reset(g_variant_get_child_value(value.get(), 0));
  // Older portals wrap it in one variant more than newer ones.
  while (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_VARIANT))
    value.reset(g_variant_get_variant(value.get()));
  if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_UINT32)) return std::nullopt;
  return static_cast<ColorScheme>(g_variant_get_uint32(value.get()));
}

std::optional<ColorScheme> portalColorScheme() {
  const std::string address = sessionBusAddress();
  if (address.empty()) return std::nullopt;

  const std::shared_ptr<GCancellable> cancel(g_cancellable_new(), g_object_unref);
  const Timer timer =
      systemRuntime().background().postAfter(kPortalLimit, [cancel] { g_cancellable_cancel(cancel.get()); });
  // GLib lets go of a connection in callbacks on the context that was current when it was made.
  const Owned<GMainContext, g_main_context_unref> context(g_main_context_new());
  g_main_context_push_thread_default(context.get());
  std::optional<ColorScheme> scheme;
  if (const auto bus = joinBus(address, cancel.get())) scheme = readPortal(bus.get(), cancel.get());
  g_main_context_pop_thread_default(context.get());
  while (g_main_context_iteration(context.get(), /*may_block=*/FALSE)) continue;
  timer.cancel();
  return scheme;
}

bool gnomePrefersDark() {
  GSettingsSchemaSource* const schemas = g_settings_schema_source_get_default();
  const Owned<GSettingsSchema, g_settings_schema_unref> schema(
      schemas ? g_settings_schema_source_lookup(schemas, "org.gnome.desktop.interface", TRUE) : nullptr);
  if (!schema || !g_settings_schema_has_key(schema.get(), "color-scheme")) return false;
  const OwnedObject<GSettings> settings(g_settings_new_full(schema.get(), nullptr, nullptr));
  const OwnedText scheme(g_settings_get_string(settings.get(), "color-scheme"));
  return std::string_view(scheme.get()) == "prefer-dark";
}

}  // namespace

bool desktopPrefersDark() {
  if (const auto scheme = portalColorScheme()) return *scheme == ColorScheme::dark;
  return gnomePrefersDark();
}

}  // namespace quorrin
