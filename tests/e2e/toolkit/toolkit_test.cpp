#include <fmt/core.h>
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "testing/desktop.h"
#include "testing/service/server.h"
#include "testing/service/slider.h"
#include "testing/temporary_folder.h"
#include "tests/e2e/program.h"

namespace quorrin {
namespace {

namespace slider = standin::slider;
using Kind = VirtualDisplay::Kind;
using testing::ElementsAre;

/// Apps on the shipped library, each a program of its own, on the test's display and the stand-in.
class ToolkitTest : public testing::TestWithParam<Kind> {
 protected:
  Program start(const std::string& command) const {
    // An empty LC_ALL counts as unset, so LANG decides the locale of an app that asks for one.
    return Program(fmt::format(
        "env LANG=C.UTF-8 LC_ALL= STAND_IN_PROXY={} STAND_IN_CERTIFICATE={} STATE_DIRECTORY={} {}",
        server.proxyUrl(), server.certificatePath(), state.path().string(), command));
  }

  static std::vector<std::string> linesOf(Program& program) {
    // Reading goes on until the program's output ends, so this blocks while the app still runs. A
    // wrong exit status fails the test but still returns the lines, which help to explain it.
    std::vector<std::string> lines;
    while (const auto line = program.readLine()) lines.push_back(*line);
    EXPECT_EQ(program.exitStatus(), 0);
    return lines;
  }

  /// A point of the slider's card, which lies in the middle of the screen.
  static VirtualDisplay::Point onScreen(slider::Point point) {
    // The card's point (0, 0) lands half a card left of and above the centre of the screen.
    return {VirtualDisplay::kWidth / 2 + point.x - slider::kCardWidth / 2,
            VirtualDisplay::kHeight / 2 + point.y - slider::kCardHeight / 2};
  }

  VirtualDisplay& display = VirtualDisplay::start(GetParam());
  TemporaryFolder state;
  standin::Service service;
  // The server refers to the service, so it must be declared after it and is destroyed before it.
  standin::Server server{service};
};

TEST_P(ToolkitTest, AGtkApplicationThatSetsTheSdkUpBeforeGtkKeepsItsLocaleAndOptionsAndIsWarmed) {
  Program app = start(std::string(QUORRIN_GTK_APPLICATION) + " --class=MyApp");
  EXPECT_THAT(linesOf(app), ElementsAre("locale C.UTF-8", "charset UTF-8", "class MyApp", "warm"));
}

/// On a display whose input the test can drive without a GTK of its own: mutter's is confirmed through it.
class AppWithoutGtkTest : public ToolkitTest {};

TEST_P(AppWithoutGtkTest, GetsItsDialogNamedAfterItAndKeepsItsLocale) {
  service.configure({.interaction = standin::Interaction::atOnce});
  Program app = start(QUORRIN_APP_WITHOUT_GTK);
  // The drag must wait until the slider is painted, or the press would hit nothing.
  ASSERT_TRUE(waitForPixel(onScreen(slider::kHandleRim), slider::kHandleColor)) << "no slider";
  keepScreenshot(std::string("AppWithoutGtk-") + (display.isWayland() ? "Weston" : "X11"));
  display.movePointer(onScreen(slider::kHandle));
  display.pressButton();
  display.movePointer(onScreen(slider::kTarget));
  display.releaseButton();

  const auto lines = linesOf(app);
  const auto attempts = service.arrivals(standin::kSliderPath);
  ASSERT_FALSE(attempts.empty()) << testing::PrintToString(lines);
  const std::string token = attempts.back().answer.at("data").at("token");
  // LANG is C.UTF-8 here too, but the app never calls setlocale to adopt it, so "C" shows that the
  // SDK did not do so either.
  EXPECT_THAT(lines, ElementsAre(token, "locale C", "name app-without-gtk", "class App-without-gtk"));
}

std::string nameOf(const testing::TestParamInfo<Kind>& kind) {
  switch (kind.param) {
    case Kind::x11: return "X11";
    case Kind::weston: return "Weston";
    case Kind::mutter: return "Mutter";
  }
  return "?";
}

INSTANTIATE_TEST_SUITE_P(, ToolkitTest, testing::Values(Kind::x11, Kind::weston, Kind::mutter), nameOf);
INSTANTIATE_TEST_SUITE_P(, AppWithoutGtkTest, testing::Values(Kind::x11, Kind::weston), nameOf);

}  // namespace
}  // namespace quorrin
