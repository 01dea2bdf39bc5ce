#include "platform/ui.h"

#include <gtest/gtest.h>
#include <quorrin/linux.h>

#include <clocale>
#include <cstdlib>

#include "testing/desktop.h"
#include "testing/main_loop.h"

namespace quorrin {
namespace {

/// The parameter is DISPLAY, or null.
class NoDisplay : public testing::TestWithParam<const char*> {};

TEST_P(NoDisplay, OpensNoDialogSaysNothingAndLeavesTheLocale) {
  if (gdk_display_get_default()) GTEST_SKIP() << "Needs a process of its own";
  unsetenv("WAYLAND_DISPLAY");
  GetParam() ? setenv("DISPLAY", GetParam(), 1) : unsetenv("DISPLAY");
  setenv("LC_ALL", "C.UTF-8", 1);
  // Without a session bus GLib starts one, in a child that it forks as this process exits, where the thread
  // sanitizer hangs.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null", 1);

  testing::internal::CaptureStderr();
  // A display that is named may yet be opened by the app, and a hidden view waits for that.
  const auto hidden = systemUi().makeHiddenWebView();
  EXPECT_EQ(hidden != nullptr, GetParam() != nullptr);
  if (hidden) hidden->loadHtml("<p>", {});
  EXPECT_FALSE(systemUi().openDialog(nullptr, {}, nullptr, {}));
  EXPECT_FALSE(systemUi().prefersDark(nullptr));
  EXPECT_FALSE(systemUi().reducesMotion());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
}

INSTANTIATE_TEST_SUITE_P(, NoDisplay, testing::Values(nullptr, ":31999"));

TEST(Ui, LeavesGtkToTheAppAndWarmsAViewOnceTheAppHasStartedIt) {
  if (gdk_display_get_default()) GTEST_SKIP() << "Needs a process of its own";
  VirtualDisplay::shared();
  setenv("LC_ALL", "C.UTF-8", 1);

  const auto hidden = systemUi().makeHiddenWebView();
  ASSERT_TRUE(hidden);
  hidden->loadHtml("<p>", {});
  systemUi().prefersDark(nullptr);
  systemUi().reducesMotion();
  EXPECT_FALSE(gdk_display_get_default());

  // The app starts GTK, later, and its gtk_init still sets the locale.
  gtk_init(nullptr, nullptr);
  EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C.UTF-8");
  EXPECT_TRUE(runMainLoopUntil([] { return !webProcesses().empty(); })) << "The hidden view did not start";
}

TEST(Ui, AppearanceAndMotionFollowGtksSettings) {
  VirtualDisplay::shared();
  unsetenv("GTK_THEME");
  const AppWindow app;
  const auto presenter = presenterFor(app.window());

  for (const bool on : {true, false}) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", on,  //
                 "gtk-enable-animations", !on, nullptr);
    EXPECT_EQ(systemUi().prefersDark(presenter.window()), on);
    EXPECT_EQ(systemUi().prefersDark(nullptr), on);
    EXPECT_EQ(systemUi().reducesMotion(), on);
  }
}

TEST(Ui, APresenterEndsWithItsWindowEvenWhileThatIsStillHeld) {
  const AppWindow app;
  const auto presenter = presenterFor(app.window());
  EXPECT_TRUE(presenter.window()->isAlive());

  gtk_widget_destroy(GTK_WIDGET(app.window()));
  EXPECT_FALSE(presenter.window()->isAlive());
  EXPECT_FALSE(presenterFor(app.window()).window()->isAlive());
}

}  // namespace
}  // namespace quorrin
