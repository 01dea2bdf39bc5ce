// A dialog whose page says anything. Each line of the input is a message of the page's main frame, a message
// of another frame after a "~", or one of the words in `play`.

#include "fuzz/fuzzer.h"
#include "fuzz/messages.h"
#include "sdk/api/hosts.h"
#include "sdk/device/device_identity.h"
#include "sdk/dialog/bundle_store.h"
#include "sdk/dialog/page_scripts.h"
#include "sdk/dialog/view_controller.h"
#include "sdk/dialog/web_view_prewarm.h"
#include "sdk/signals/touch_sink.h"
#include "testing/fakes/fake_host.h"
#include "testing/fakes/fake_http.h"
#include "testing/fakes/fake_keychain.h"
#include "testing/fakes/fake_runtime.h"
#include "testing/fakes/fake_storage.h"
#include "testing/fakes/fake_ui.h"

namespace quorrin {
namespace {

constexpr const char* kAppKey = "app-key";
constexpr const char* kTicket = "ticket";

/// An app that holds the dialog to its word: one ending, after the window has gone, and nothing after it.
struct App final : QuorrinDelegate {
  explicit App(const FakeUi& screen) : ui(screen) {}

  // Readiness may be reported more than once, but not after the ending.
  void captchaDidReady() override { REQUIRE(!hasEnded); }
  void captchaDidClose() override { end(); }
  void captchaWithDidSucceedWith(const QuorrinResult&) override { end(); }

  // Does not end anything, since a retry may follow. The final failure passes through the same
  // checks before it calls end().
  void captchaWithDidFailWith(const QuorrinError& error) override {
    REQUIRE(!hasEnded);
    REQUIRE(isFitToShow(error.message()));
    REQUIRE(error.retryAfter().value_or(0) >= 0);
    REQUIRE(!error.detail() || parseJson(*error.detail()));
  }

  void captchaWithDidFailWithError(const QuorrinError& error) override {
    captchaWithDidFailWith(error);
    end();
  }

  // Every ending that the delegate hears comes through here, so a second one fails, as does one
  // that arrives while the window is still open.
  void end() {
    REQUIRE(!hasEnded && !ui.hasOpenDialog());
    hasEnded = true;
  }

  const FakeUi& ui;
  bool hasEnded = false;
  int dismissals = 0;
};

// One dialog, already presented and visible, with fakes for everything around it. The dismissal
// callback captures this, so a Scene must stay where it was built.
struct Scene {
  Scene() {
    // Registration has to finish first, because the ticket is bound to the tag that it returns.
    const auto registration = runtime.wait(identity.registration(kAppKey, 1s));
    identity.bindTicket(kTicket, registration.value().tag, "nonce", std::nullopt, kAppKey);

    DialogSetup setup{.config = QuorrinConfig(kAppKey), .ticketId = kTicket, .delegate = app};
    setup.config.debug = true;
    setup.config.useLocalHtml = false;
    setup.onDismiss = [this] { ++app->dismissals; };
    const DialogServices services{runtime, ui, host, bundles, prewarm, identity, touches, preferredHost};
    controller = std::make_shared<QuorrinViewController>(services, std::move(setup));
    controller->present({});
    ui.dialog().appear();
  }

  // Lines that match no word go to the page's channel as they are. "~close" posts the text "close"
  // from another frame, whereas "close" asks the window to close.
  void play(const std::string& line) {
    if (line == "load") return ui.dialog().finishLoad();
    if (line == "step") return static_cast<void>(runtime.step());
    if (line == "wait") return runtime.advance(1s);
    if (line == "close") return ui.dialog().requestClose();
    if (line == "dismiss") return dismiss();
    if (line.starts_with('~')) return ui.dialog().post(line.substr(1), /*fromMainFrame=*/false);
    ui.dialog().post(line);
    // Counted for checkScripts, which allows at most one signature for each of these.
    ++mainFrameMessages;
  }

  // A dismissal by the host is not reported to the delegate, so the flag is set by hand. From then
  // on, any ending, readiness or failure call breaks a requirement in App.
  void dismiss() {
    controller->dismissFromHost();
    app->hasEnded = true;
  }

  // Order matters: members are built from top to bottom and destroyed in reverse. The runtime
  // precedes the services that take it, and the controller comes after all that it refers to, so
  // it lets go of them first.
  FakeRuntime runtime;
  FakeUi ui;
  FakeHost host;
  FakeStorage storage;
  FakeKeychain keychain;
  FakeHttp http{runtime};
  QuorrinBundleStore bundles{runtime, http, storage, host};
  QuorrinWebViewPrewarm prewarm{runtime, ui};
  QuorrinDeviceIdentity identity{runtime, keychain, host};
  QuorrinTouchSink touches;
  PreferredApiHost preferredHost;

  std::shared_ptr<App> app = std::make_shared<App>(ui);
  std::shared_ptr<QuorrinViewController> controller;
  int mainFrameMessages = 0;
};

/// Of the page's own words, only a harmless request id may come back in a script.
void checkScripts(const Scene& scene) {
  // Compiled once and deliberately not destroyed at exit. The id may have 1 to 64 word characters,
  // dots, colons or hyphens, so it cannot close the string and add code. The captured group is
  // either null or the signature object.
  static const auto& reply = *new RE2(
      R"(\(function\(a\)\{[^"]*\}\)\(\["[\w.:-]{1,64}",(null|\{"dsig":"[\w+/=]+","dts":\d+\})\]\);)");

  int signatures = 0;
  for (const std::string& script : scene.ui.dialog().scripts) {
    if (script == page_scripts::kClose || script == page_scripts::kHideScrollBars) continue;
    std::string result;
    REQUIRE(RE2::FullMatch(script, reply, &result));
    if (result != "null") ++signatures;
  }
  // Messages from other frames do not raise the limit: with two main-frame messages and three from
  // elsewhere, a third signature fails.
  REQUIRE(signatures <= scene.mainFrameMessages);
}

}  // namespace

void fuzz(std::string_view input) {
  Scene scene;
  // Blank lines are dropped and so do not count as messages.
  for (const std::string& line : split(input, '\n', EmptyPieces::drop)) scene.play(line);
  // Gives pending timers a minute to fire before the state is judged.
  scene.runtime.advance(1min);
  // The two must agree: a window that is gone without an ending, or an ending with the window
  // still there, fails.
  REQUIRE(scene.app->hasEnded == !scene.ui.hasOpenDialog());

  // Also run when the dialog has already ended, to show that a late dismissal does no harm. Either
  // way the callback must have run exactly once.
  scene.dismiss();
  REQUIRE(scene.app->dismissals == 1);
  REQUIRE(scene.ui.dialog().cardSize.width > 0 && scene.ui.dialog().cardSize.height > 0);
  checkScripts(scene);
}

}  // namespace quorrin
