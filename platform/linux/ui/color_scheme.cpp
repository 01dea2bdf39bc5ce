#include "platform/linux/ui/color_scheme.h"

#include <gio/gio.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/linux/gio_defaults.h"
#include "platform/linux/glib_owned.h"
#include "platform/linux/session_bus.h"
#include "platform/linux/thread.h"
#include "platform/runtime.h"

namespace quorrin {
namespace {

using namespace std::chrono_literals;
using OwnedVariant = Owned<GVariant, g_variant_unref>;

/// A portal that is not there answers at once; one that hangs is given up on after this.
constexpr auto kPortalLimit = 500ms;

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kColorSchemeKey = "color-scheme";
constexpr const char* kSchemeChanges =
    "type='signal',sender='org.freedesktop.portal.Desktop',interface='org.freedesktop.portal.Settings',"
    "member='SettingChanged',path='/org/freedesktop/portal/desktop',arg0='org.freedesktop.appearance'";

/// The portal's values of "color-scheme".
enum class ColorScheme : guint32 { noPreference = 0, dark = 1, light = 2 };

/// Older portals wrap the value in one variant more than newer ones.
std::optional<ColorScheme> schemeIn(GVariant* value) {
  OwnedVariant inner(value ? g_variant_ref(value) : nullptr);
  while (inner && g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_VARIANT)) {
    inner.reset(g_variant_get_variant(inner.get()));
  }
  if (!inner || !g_variant_is_of_type(inner.get(), G_VARIANT_TYPE_UINT32)) return std::nullopt;
  return static_cast<ColorScheme>(g_variant_get_uint32(inner.get()));
}

/// GNOME's own setting, when its schema is installed.
OwnedObject<GSettings> gnomeSettings() {
  GSettingsSchemaSource* const schemas = g_settings_schema_source_get_default();
  const Owned<GSettingsSchema, g_settings_schema_unref> schema(
      schemas ? g_settings_schema_source_lookup(schemas, "org.gnome.desktop.interface", TRUE) : nullptr);
  if (!schema || !g_settings_schema_has_key(schema.get(), kColorSchemeKey)) return nullptr;
  return OwnedObject<GSettings>(g_settings_new_full(schema.get(), nullptr, nullptr));
}

/// Cancels, from another thread, what its own thread waits for.
class Deadline {
 public:
  explicit Deadline(Duration limit)
      : timer_(systemRuntime().background().postAfter(
            limit, [cancel = cancel_] { g_cancellable_cancel(cancel.get()); })) {}
  ~Deadline() { timer_.cancel(); }

  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  GCancellable* cancellable() const { return cancel_.get(); }

 private:
  const std::shared_ptr<GCancellable> cancel_{g_cancellable_new(), g_object_unref};
  const Timer timer_;
};

}  // namespace

/// All that touches the bus and the settings runs on its thread, in its context; what it has learnt is kept
/// under its lock.
class DesktopColorScheme::Reader {
 public:
  explicit Reader(std::string busAddress) : busAddress_(std::move(busAddress)) {}

  /// The first reading is counted from here, so that `settled` waits for it.
  void start(const std::shared_ptr<Reader>& self) {
    {
      const std::lock_guard lock(mutex_);
      ++readings_;
    }
    if (!startThread("quorrin-scheme", [self] { self->run(); })) end();
  }

  bool prefersDark() {
    const std::lock_guard lock(mutex_);
    if (!portal_) askPortalAgain();
    if (portal_) return *portal_ == ColorScheme::dark;
    return gnomeIsDark_.value_or(false);
  }

  Promise<> settled() {
    const std::lock_guard lock(mutex_);
    if (readings_ == 0) return resolved<std::monostate>();
    return waiters_.emplace_back();
  }

  void stop() {
    {
      const std::lock_guard lock(mutex_);
      if (hasEnded_) return;
    }
    g_main_context_invoke(
        context_.get(), [](gpointer loop) { return g_main_loop_quit(static_cast<GMainLoop*>(loop)), FALSE; },
        loop_.get());
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [&] { return hasEnded_; });
  }

 private:
  // Any thread.

  /// Under the lock.
  void askPortalAgain() {
    if (readings_ > 0 || hasEnded_) return;
    ++readings_;
    g_main_context_invoke(
        context_.get(), [](gpointer self) { return static_cast<Reader*>(self)->readPortal(), FALSE; }, this);
  }

  void endReading() {
    std::vector<Promise<>> waiters;
    {
      const std::lock_guard lock(mutex_);
      if (--readings_ == 0) waiters.swap(waiters_);
    }
    for (const auto& waiter : waiters) waiter.resolve();
  }

  void end() {
    std::vector<Promise<>> waiters;
    {
      const std::lock_guard lock(mutex_);
      hasEnded_ = true;
      readings_ = 0;
      waiters.swap(waiters_);
    }
    ended_.notify_all();
    for (const auto& waiter : waiters) waiter.resolve();
  }

  // The reader's thread.

  void run() {
    g_main_context_push_thread_default(context_.get());
    readGnome();
    readPortal();
    g_main_loop_run(loop_.get());
    letGo();
    g_main_context_pop_thread_default(context_.get());
    end();
  }

  void readGnome() {
    gnome_ = gnomeSettings();
    if (!gnome_) return;
    const auto changed = [](GSettings*, const char*, gpointer self) {
      static_cast<Reader*>(self)->keepGnome();
    };
    g_signal_connect(gnome_.get(), "changed::color-scheme", G_CALLBACK(+changed), this);
    keepGnome();
  }

  void keepGnome() {
    const OwnedText scheme(g_settings_get_string(gnome_.get(), kColorSchemeKey));
    const std::lock_guard lock(mutex_);
    gnomeIsDark_ = std::string_view(scheme.get()) == "prefer-dark";
  }

  void askPortal() {
    {
      const std::lock_guard lock(mutex_);
      ++readings_;
    }
    readPortal();
  }

  /// Ends a reading, now or when the portal answers.
  void readPortal() {
    if (isLettingGo_ || !joinBus()) return endReading();
    g_dbus_connection_call(
        bus_.get(), kPortalName, kPortalPath, kSettingsInterface, "Read",
        g_variant_new("(ss)", kAppearance, kColorSchemeKey), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
        static_cast<int>(std::chrono::milliseconds(kPortalLimit).count()), cancel_.get(),
        [](GObject* bus, GAsyncResult* result, gpointer self) {
          const OwnedVariant answer(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr));
          const OwnedVariant value(answer ? g_variant_get_child_value(answer.get(), 0) : nullptr);
          static_cast<Reader*>(self)->keepPortal(schemeIn(value.get()));
          static_cast<Reader*>(self)->endReading();
        },
        this);
  }

  void keepPortal(std::optional<ColorScheme> scheme) {
    if (!scheme) return;
    const std::lock_guard lock(mutex_);
    portal_ = scheme;
  }

  /// A bus that has gone is joined again, since another may have taken its place.
  bool joinBus() {
    if (bus_ && !g_dbus_connection_is_closed(bus_.get())) return true;
    leaveBus();
    if (busAddress_.empty()) return false;

    const Deadline deadline(kPortalLimit);
    bus_ = quorrin::joinBus(busAddress_, deadline.cancellable());
    if (!bus_) return false;
    // The bus sends this connection, which is not its own, only the signals that it asks for, from the
    // portal's owner of the moment; but any peer may send it one of its own. So a change is only a sign to
    // ask the portal again. They arrive on this thread, which holds the reader alive until it has left the
    // bus.
    g_dbus_connection_call(bus_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "AddMatch", g_variant_new("(s)", kSchemeChanges), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    subscription_ = g_dbus_connection_signal_subscribe(
        bus_.get(), nullptr, kSettingsInterface, "SettingChanged", kPortalPath, kAppearance,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* change,
           gpointer self) {
          if (!g_variant_is_of_type(change, G_VARIANT_TYPE("(ssv)"))) return;
          const char* key = nullptr;
          g_variant_get(change, "(&s&s@v)", nullptr, &key, nullptr);
          if (std::string_view(key) == kColorSchemeKey) static_cast<Reader*>(self)->askPortal();
        },
        this, nullptr);
    return true;
  }

  void leaveBus() {
    if (bus_ && subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
    subscription_ = 0;
    bus_.reset();
  }

  /// Calls that are under way end at once, cancelled, and what was asked for meanwhile is not done.
  void letGo() {
    isLettingGo_ = true;
    g_cancellable_cancel(cancel_.get());
    while (isReading()) g_main_context_iteration(context_.get(), /*may_block=*/TRUE);
    if (gnome_) g_signal_handlers_disconnect_by_data(gnome_.get(), this);
    gnome_.reset();
    leaveBus();
    // GLib lets go of a connection in callbacks on the context that was current when it was made.
    while (g_main_context_iteration(context_.get(), /*may_block=*/FALSE)) continue;
  }

  bool isReading() const {
    const std::lock_guard lock(mutex_);
    return readings_ > 0;
  }

  const std::string busAddress_;
  const Owned<GMainContext, g_main_context_unref> context_{g_main_context_new()};
  const Owned<GMainLoop, g_main_loop_unref> loop_{g_main_loop_new(context_.get(), FALSE)};

  mutable std::mutex mutex_;
  std::condition_variable ended_;
  std::optional<ColorScheme> portal_;
  std::optional<bool> gnomeIsDark_;
  /// Begun and not ended.
  int readings_ = 0;
  std::vector<Promise<>> waiters_;
  bool hasEnded_ = false;

  // Only on the reader's thread.
  const OwnedObject<GCancellable> cancel_{g_cancellable_new()};
  OwnedObject<GSettings> gnome_;
  OwnedObject<GDBusConnection> bus_;
  guint subscription_ = 0;
  bool isLettingGo_ = false;
};

DesktopColorScheme::DesktopColorScheme(const std::string& busAddress)
    : reader_(std::make_shared<Reader>(busAddress)) {
  reader_->start(reader_);
}

DesktopColorScheme::~DesktopColorScheme() { reader_->stop(); }

DesktopColorScheme& DesktopColorScheme::shared() {
  static auto& scheme = *[] {
    // Here, and not as its thread starts: GIO loads the backend's module, and GObject aborts the app when a
    // module loads while the process is taking its libraries down, as an app may exit at once.
    makeSettingsBackendFirst();
    return new DesktopColorScheme(sessionBusAddress());
  }();
  return scheme;
}

bool DesktopColorScheme::prefersDark() { return reader_->prefersDark(); }

Promise<> DesktopColorScheme::settled() const { return reader_->settled(); }

}  // namespace quorrin
