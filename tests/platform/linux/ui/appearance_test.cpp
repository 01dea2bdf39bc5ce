#include <gio/gio.h>
#include <gtest/gtest.h>
#include <quorrin/linux.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/linux/glib_owned.h"
#include "platform/ui.h"
#include "testing/desktop.h"
#include "testing/private_keyring.h"

namespace quorrin {
namespace {

using namespace std::chrono_literals;

constexpr const char* kSettingsInterface = R"(<node><interface name="org.freedesktop.portal.Settings">
  <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="v" direction="out"/></method></interface></node>)";

/// A settings portal on a bus, in a thread of its own. It answers with `answer`, a floating "(v)", or not
/// at all while that is null.
class FakePortal {
 public:
  FakePortal(const std::string& busAddress, GVariant* answer)
      : answer_(answer ? g_variant_ref_sink(answer) : nullptr), thread_([=, this] { serve(busAddress); }) {
    std::unique_lock lock(mutex_);
    serving_.wait(lock, [&] { return named_; });
  }

  ~FakePortal() {
    g_main_context_invoke(
        context_.get(), [](gpointer loop) { return g_main_loop_quit(static_cast<GMainLoop*>(loop)), FALSE; },
        loop_.get());
    thread_.join();
  }

 private:
  void serve(const std::string& busAddress) {
    g_main_context_push_thread_default(context_.get());
    const OwnedObject<GDBusConnection> bus(g_dbus_connection_new_for_address_sync(
        busAddress.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr));
    const Owned<GDBusNodeInfo, g_dbus_node_info_unref> node(
        g_dbus_node_info_new_for_xml(kSettingsInterface, nullptr));
    static constexpr GDBusInterfaceVTable kMethods{
        .method_call = [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
                          GDBusMethodInvocation* call, gpointer self) {
          auto& portal = *static_cast<FakePortal*>(self);
          if (portal.answer_) {
            g_dbus_method_invocation_return_value(call, portal.answer_.get());
          } else {
            portal.unanswered_.emplace_back(static_cast<GDBusMethodInvocation*>(g_object_ref(call)));
          }
        }};
    g_dbus_connection_register_object(bus.get(), "/org/freedesktop/portal/desktop", node->interfaces[0],
                                      &kMethods, this, nullptr, nullptr);
    const OwnedVariant owned(g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.portal.Desktop", 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
        nullptr, nullptr));
    {
      const std::lock_guard lock(mutex_);
      named_ = true;
    }
    serving_.notify_one();
    g_main_loop_run(loop_.get());
    unanswered_.clear();
    g_main_context_pop_thread_default(context_.get());
  }

  using OwnedVariant = Owned<GVariant, g_variant_unref>;

  const OwnedVariant answer_;
  const Owned<GMainContext, g_main_context_unref> context_{g_main_context_new()};
  const Owned<GMainLoop, g_main_loop_unref> loop_{g_main_loop_new(context_.get(), FALSE)};
  std::mutex mutex_;
  std::condition_variable serving_;
  bool named_ = false;
  std::vector<OwnedObject<GDBusMethodInvocation>> unanswered_;
  std::thread thread_;
};

GVariant* scheme(guint32 value) { return g_variant_new("(v)", g_variant_new_uint32(value)); }
/// As portals before the one that added ReadOne answer.
GVariant* wrappedScheme(guint32 value) {
  return g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(value)));
}

class Appearance : public testing::Test {
 protected:
  Appearance() {
    VirtualDisplay::shared();
    unsetenv("GTK_THEME");
    setenv("GSETTINGS_BACKEND", "keyfile", 1);
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", bus_.busAddress().c_str(), 1);
  }

  void setGnomeScheme(const char* value) {
    const OwnedObject<GSettings> settings(g_settings_new("org.gnome.desktop.interface"));
    g_settings_set_string(settings.get(), "color-scheme", value);
  }

  TemporaryFolder config_;
  PrivateKeyring bus_{PrivateKeyring::State::absent};
};

TEST_F(Appearance, AnAppWindowKeepsItsLookWhenItLosesTheKeyboardOrIsMadeInsensitive) {
  const AppWindow app;
  const auto presenter = presenterFor(app.window());
  for (const bool dark : {false, true}) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
    gtk_widget_set_state_flags(GTK_WIDGET(app.window()), GTK_STATE_FLAG_BACKDROP, FALSE);
    EXPECT_EQ(systemUi().prefersDark(presenter.window()), dark) << "backdrop, dark " << dark;
    gtk_widget_set_sensitive(GTK_WIDGET(app.window()), FALSE);
    EXPECT_EQ(systemUi().prefersDark(presenter.window()), dark) << "insensitive, dark " << dark;
    gtk_widget_set_sensitive(GTK_WIDGET(app.window()), TRUE);
  }
}

TEST_F(Appearance, ThePortalDecidesTheDesktopsSchemeWhereItAnswersAndGnomesSettingWhereNot) {
  const struct {
    const char* name;
    GVariant* portal;
    const char* gnome;
    bool dark;
  } cases[] = {
      {"portal dark", scheme(1), "default", true},
      {"older portal dark", wrappedScheme(1), "default", true},
      {"portal light over GNOME dark", scheme(2), "prefer-dark", false},
      {"portal without a preference", scheme(0), "prefer-dark", false},
      {"portal answering nonsense", g_variant_new("(v)", g_variant_new_string("dark")), "prefer-dark", true},
      {"no portal, GNOME dark", nullptr, "prefer-dark", true},
      {"no portal, GNOME light", nullptr, "prefer-light", false},
  };
  for (const auto& c : cases) {
    setGnomeScheme(c.gnome);
    std::optional<FakePortal> portal;
    if (c.portal) portal.emplace(bus_.busAddress(), c.portal);
    EXPECT_EQ(systemUi().prefersDark(nullptr), c.dark) << c.name;
  }
}

TEST_F(Appearance, APortalThatNeverAnswersIsPassedOverSoon) {
  setGnomeScheme("prefer-dark");
  const FakePortal portal(bus_.busAddress(), nullptr);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(systemUi().prefersDark(nullptr));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
}  // namespace quorrin
