#include <gmock/gmock.h>
#include <quorrin/linux.h>
#include <quorrin/quorrin.h>

#include <string>

#include "testing/desktop.h"
#include "testing/gnome_settings.h"
#include "testing/main_loop.h"
#include "testing/service/server.h"
#include "testing/temporary_folder.h"

namespace quorrin {
namespace {

namespace slider = standin::slider;

/// On a busy machine the SDK sends a ticket without the slower signals rather than wait for them.
constexpr int kTries = 10;

struct Outcomes : QuorrinDelegate {
  void captchaWithDidSucceedWith(const QuorrinResult& result) override { all.push_back(result.passToken()); }
  void captchaWithDidFailWithError(const QuorrinError& error) override { all.push_back(error.code()); }

  std::vector<std::string> all;
};

/// A GNOME desktop whose proxy is in its settings, and in no variable. It must be in place before GTK and
/// GIO start, and after the display, whose environment keeps settings in memory.
GnomeSettings gnomeProxySettings(const std::string& proxyUrl) {
  VirtualDisplay::shared();
  return GnomeSettings("[system/proxy]\nmode='manual'\n\n[system/proxy/https]\nhost='127.0.0.1'\nport=" +
                       proxyUrl.substr(proxyUrl.rfind(':') + 1) + "\n");
}

class DesktopProxyTest : public testing::Test {
 protected:
  DesktopProxyTest() {
    setHostOptions({.stateDirectory = state.path(), .trustedCertificate = server.certificatePath()});
    config.theme = "light";
  }

  VirtualDisplay::Point onScreen(slider::Point point) const {
    return app.fromCentre(point.x - slider::kCardWidth / 2, point.y - slider::kCardHeight / 2);
  }

  std::string solveSlider() {
    outcomes->all.clear();
    QuorrinClient::shared().initialize(config).setDelegate(outcomes).verify(presenterFor(app.window()));
    if (!waitForPixel(onScreen(slider::kHandleRim), slider::kHandleColor)) return "no slider";
    VirtualDisplay& display = VirtualDisplay::shared();
    display.movePointer(onScreen(slider::kHandle));
    display.pressButton();
    display.movePointer(onScreen(slider::kTarget));
    display.releaseButton();
    return runMainLoopUntil([&] { return !outcomes->all.empty(); }) ? outcomes->all.front() : "none";
  }

  standin::Service service{{.interaction = standin::Interaction::atOnce}};
  standin::Server server{service};
  GnomeSettings desktop = gnomeProxySettings(server.proxyUrl());
  AppWindow app;
  TemporaryFolder state;
  QuorrinConfig config{"app-key"};
  std::shared_ptr<Outcomes> outcomes = std::make_shared<Outcomes>();
};

TEST_F(DesktopProxyTest, TheDesktopsManualProxyCarriesAVerificationAndItsDialog) {
  standin::Json proxySignal;
  for (int tries = 0; proxySignal.is_null() && tries < kTries; ++tries) {
    const std::string token = solveSlider();
    const auto attempts = service.arrivals(standin::kSliderPath);
    ASSERT_FALSE(attempts.empty()) << token;
    ASSERT_EQ(token, attempts.back().answer.at("data").at("token"));
    proxySignal = service.arrivals(standin::kTicketPath).back().body["signals"]["env"]["proxy"];
  }
  EXPECT_EQ(proxySignal["host_set"], true);
}

}  // namespace
}  // namespace quorrin
