/*
 * Opens a dialog on a virtual display and records what it reports, so that a test can compare the
 * record with the lines it expects. open() makes a fresh log and then the dialog that reports to
 * it, load() gives that dialog a page whose scripts can post to the log, and hears() runs the main
 * loop until a line turns up. open() has to come before the other two, which use what it made.
 */
#pragma once

#include <gmock/gmock.h>
#include <quorrin/linux.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui.h"
#include "testing/desktop.h"
#include "testing/main_loop.h"

namespace quorrin {

/// Writes down what a dialog reports, a line for each event but the touches.
struct EventLog : DialogEvents {
  void didAppear() override { appeared = true; }
  void didRequestClose() override { lines.emplace_back("close"); }
  void didTapMask() override { lines.emplace_back("mask"); }
  void didTouch(const Touch& touch) override { touches.push_back(touch); }
  void didFinishNavigation() override { lines.emplace_back("finished"); }
  void didFailNavigation(const TransportError& error, bool provisional) override {
    lines.push_back(provisional ? failure(error.code()) : "failed after commit");
  }
  void webContentProcessDidTerminate() override { lines.emplace_back("terminated"); }
  void didReceiveMessage(const std::string& body, bool fromMainFrame) override {
    lines.push_back((fromMainFrame ? "main: " : "sub: ") + body);
  }

  static std::string failure(TransportError::Code code) {
    return "failed " + std::to_string(static_cast<int>(code));
  }

  bool appeared = false;
  std::vector<std::string> lines;
  std::vector<Touch> touches;
};

/// A white card of 300 by 200 on a real display.
class DialogFixture : public testing::Test {
 protected:
  explicit DialogFixture(VirtualDisplay::Kind kind = VirtualDisplay::Kind::x11)
      : display(VirtualDisplay::start(kind)) {}

  // Changes to `layout` have to be made before this call. An earlier dialog is let go only by the
  // assignment, once the new one has been made, so a test that wants no overlap resets `dialog`
  // first.
  void open(GtkWindow* parent, WebView* warm = nullptr) {
    log = std::make_shared<EventLog>();
    dialog = systemUi().openDialog(presenterFor(parent).window(), layout, warm, log);
  }

  /// Scripts in `body` can `post(text)`.
  void load(const std::string& body) {
    // The handler's name in the script has to match `messageHandlerName` in `layout`.
    dialog->webView().loadHtml(
        "<!doctype html><script>post = (m) => webkit.messageHandlers.test.postMessage(m)</script>" + body,
        "https://page.test");
  }

  /// Under the test's name, with what it shows.
  static void keepScreenshot(const std::string& moment) {
    const auto* const test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name() + "-" + moment;
    // A parameterized test has a slash in its name, which a file name cannot hold:
    // "Test/Bare-shown" becomes "Test-Bare-shown".
    std::ranges::replace(name, '/', '-');
    quorrin::keepScreenshot(name);
  }

  void TearDown() override {
    // The members still live at this point, so a dialog that the test left open is in the picture.
    if (HasFailure()) keepScreenshot("failed");
  }

  testing::AssertionResult hears(const std::string& line) {
    // Only a whole line matches, and one logged before the call counts too.
    if (runMainLoopUntil([&] { return std::ranges::count(log->lines, line) > 0; })) {
      return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "only " << testing::PrintToString(log->lines);
  }

  VirtualDisplay& display;
  DialogLayout layout{.maskColor = {0, 0, 0, 0.5},
                      .cardColor = {1, 1, 1},
                      .cardSize = {300, 200},
                      .cornerRadius = 24,
                      .messageHandlerName = "test"};
  std::shared_ptr<EventLog> log;
  std::unique_ptr<DialogWindow> dialog;
};

}  // namespace quorrin
