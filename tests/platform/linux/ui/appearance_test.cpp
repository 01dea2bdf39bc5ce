#include <gio/gio.h>
#include <gtest/gtest.h>
#include <quorrin/linux.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/linux/glib_owned.h"
#include "platform/linux/ui/color_scheme.h"
#include "platform/ui.h"
#include "testing/desktop.h"
#include "testing/fake_portal.h"
#include "testing/main_loop.h"
#include "testing/private_keyring.h"

namespace quorrin {
namespace {

using namespace std::chrono_literals;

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

  /// Plays the main loop until every reading begun so far has ended.
  static void settle(const DesktopColorScheme& scheme) {
    const auto isSettled = std::make_shared<std::atomic<bool>>(false);
    scheme.settled().then([isSettled](auto) { *isSettled = true; });
    ASSERT_TRUE(runMainLoopUntil([&] { return isSettled->load(); }, 10s)) << "A reading never ended";
  }

  static bool becomes(DesktopColorScheme& scheme, bool dark) {
    return runMainLoopUntil([&] { return scheme.prefersDark() == dark; }, 10s);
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
      {"portal dark", portalScheme(1), "default", true},
      {"older portal dark", wrappedPortalScheme(1), "default", true},
      {"portal light over GNOME dark", portalScheme(2), "prefer-dark", false},
      {"portal without a preference", portalScheme(0), "prefer-dark", false},
      {"portal answering nonsense", g_variant_new("(v)", g_variant_new_string("dark")), "prefer-dark", true},
      {"no portal, GNOME dark", nullptr, "prefer-dark", true},
      {"no portal, GNOME light", nullptr, "prefer-light", false},
  };
  for (const auto& c : cases) {
    setGnomeScheme(c.gnome);
    std::optional<FakePortal> portal;
    if (c.portal) portal.emplace(bus_.busAddress(), c.portal);
    DesktopColorScheme scheme(bus_.busAddress());
    settle(scheme);
    EXPECT_EQ(scheme.prefersDark(), c.dark) << c.name;
  }
}

TEST_F(Appearance, APortalThatNeverAnswersLeavesTheDialogsThemeToGnomesSettingAndIsAskedAgain) {
  setGnomeScheme("prefer-dark");
  const FakePortal portal(bus_.busAddress(), nullptr);
  systemUi().watchSystemAppearance();
  ASSERT_TRUE(runMainLoopUntil([&] { return portal.unanswered() == 1; }, 10s))
      << "The portal was never asked";

  EXPECT_TRUE(systemUi().prefersDark(nullptr));
  settle(DesktopColorScheme::shared());
  EXPECT_TRUE(systemUi().prefersDark(nullptr));
  EXPECT_TRUE(runMainLoopUntil([&] { return portal.unanswered() == 2; }, 10s))
      << "The portal was not asked again";
}

TEST_F(Appearance, ASessionBusThatNeverAnswersLeavesItToGnomesSetting) {
  setGnomeScheme("prefer-dark");
  bus_.freezeBus();
  DesktopColorScheme scheme(bus_.busAddress());
  settle(scheme);
  EXPECT_TRUE(scheme.prefersDark());
}

TEST_F(Appearance, TheSchemeFollowsGnomesSettingThePortalThatComesLaterAndThePortalsChanges) {
  DesktopColorScheme scheme(bus_.busAddress());
  settle(scheme);
  ASSERT_FALSE(scheme.prefersDark());

  setGnomeScheme("prefer-dark");
  EXPECT_TRUE(becomes(scheme, true)) << "GNOME's change was missed";

  FakePortal portal(bus_.busAddress(), portalScheme(2));
  EXPECT_TRUE(becomes(scheme, false)) << "A portal that came later was not asked";

  portal.announce(1);
  EXPECT_TRUE(becomes(scheme, true)) << "The portal's change was missed";
}

}  // namespace
}  // namespace quorrin
