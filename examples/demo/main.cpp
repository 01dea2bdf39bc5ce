#include <glib.h>
#include <quorrin/linux.h>
#include <quorrin/quorrin.h>

#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "login_window.h"
#include "options.h"
#include "printer.h"
#include "stand_in.h"
#include "testing/temporary_folder.h"

namespace demo {
namespace {

using namespace quorrin;

/// Verifies the user as often as asked, and prints what it hears.
class Login final : public QuorrinDelegate {
 public:
  Login(const Options& options, QuorrinPresenter presenter)
      : printer_(options.json), presenter_(std::move(presenter)), remaining_(options.repeat) {}

  /// Runs the main loop until the last verification has ended. True when all of them passed.
  bool run() {
    verifySoon();
    while (remaining_ > 0) g_main_context_iteration(nullptr, /*may_block=*/TRUE);
    return allPassed_;
  }

  void captchaWithDidSucceedWith(const QuorrinResult& result) override {
    // A real app now sends result.passToken() to its own server, which checks it with the service.
    printer_.print("success", result);
    didEnd(/*passed=*/true);
  }

  void captchaWithDidFailWithError(const QuorrinError& error) override {
    printer_.print("failure", error);
    didEnd(/*passed=*/false);
  }

  void captchaDidClose() override {
    printer_.print("close");
    didEnd(/*passed=*/false);
  }

  void captchaDidReady() override { printer_.print("ready"); }
  void captchaWithDidFailWith(const QuorrinError& error) override {
    printer_.print("retryableFailure", error);
  }

 private:
  void didEnd(bool passed) {
    allPassed_ = allPassed_ && passed;
    if (--remaining_ > 0) verifySoon();
  }

  /// A verification counts as running until its final delegate call returns, so the next starts after it.
  void verifySoon() {
    g_idle_add_once([](gpointer self) { static_cast<Login*>(self)->verify(); }, this);
  }

  void verify() {
    printer_.restartClock();
    QuorrinClient::shared().verify(presenter_);
  }

  Printer printer_;
  QuorrinPresenter presenter_;
  int remaining_;
  bool allPassed_ = true;
};

QuorrinConfig configFor(const Options& options) {
  QuorrinConfig config(options.appKey);
  config.action = "login";
  config.lang = options.lang;
  config.theme = options.theme;
  config.serverToken = options.serverToken;
  config.retry = options.retry;
  config.enableOfflineMode = options.offline || options.hasOutage();
  config.useLocalHtml = !options.hosted && options.scenario != Scenario::hosted;
  config.debug = options.debug;
  // Three attempts on each of six dead hosts are dull to watch.
  if (options.hasOutage() && !options.retry) config.retry = "never";
  return config;
}

QuorrinPresenter openPresenter(const Options& options) {
  if (!options.showsLoginWindow()) return {};
  GtkWindow* const window = openLoginWindow(options.theme == "dark");
  if (!window) g_printerr("There is no display, so the dialog cannot open.\n");
  return presenterFor(window);
}

int run(const Options& options) {
  QuorrinHostOptions host{.appId = "io.quorrin.demo",
                          .appName = "Quorrin Demo",
                          .appVersion = "1.0",
                          .appBuild = "1",
                          .stateDirectory = options.stateDirectory,
                          .proxy = options.proxy,
                          .trustedCertificate = options.trust};
  std::optional<TemporaryFolder> throwAwayState;
  if (host.stateDirectory.empty()) host.stateDirectory = throwAwayState.emplace().path();
  std::optional<StandIn> standIn;
  if (host.proxy.empty()) standIn.emplace(options).attach(host);
  // The SDK has said which option it refused, and why.
  if (!setHostOptions(host)) return 2;

  const auto login = std::make_shared<Login>(options, openPresenter(options));
  QuorrinClient::shared().initialize(configFor(options)).setDelegate(login);
  return login->run() ? 0 : 1;
}

}  // namespace
}  // namespace demo

int main(int argc, char** argv) {
  try {
    return demo::run(demo::parseOptions(argc, argv));
  } catch (const std::exception& error) {  // from the stand-in or its folder: the SDK throws nothing
    g_printerr("%s\n", error.what());
    return 1;
  }
}
