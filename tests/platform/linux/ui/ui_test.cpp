#include "platform/ui.h"

#include <gtest/gtest.h>
#include <quorrin/linux.h>

#include <clocale>
#include <cstdlib>

#include "testing/desktop.h"

namespace quorrin {
namespace {

/// The parameter is DISPLAY, or null.
class NoDisplay : public testing::TestWithParam<const char*> {};

TEST_P(NoDisplay, GivesNoViewsSaysNothingAndLeavesTheLocale) {
  if (gdk_display_get_default()) GTEST_SKIP() << "Needs a process of its own";
  unsetenv("WAYLAND_DISPLAY");
  GetParam() ? setenv("DISPLAY", GetParam(), 1) : unsetenv("DISPLAY");
  setenv("LC_ALL", "C.UTF-8", 1);

  testing::internal::CaptureStderr();
  EXPECT_FALSE(systemUi().makeHiddenWebView());
  EXPECT_FALSE(systemUi().openDialog(nullptr, {}, nullptr, {}));
  EXPECT_FALSE(systemUi().prefersDark(nullptr));
  EXPECT_FALSE(systemUi().reducesMotion());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
}

INSTANTIATE_TEST_SUITE_P(, NoDisplay, testing::Values(nullptr, ":31999"));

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
