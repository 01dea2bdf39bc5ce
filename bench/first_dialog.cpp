// An app that shows its first dialog, and prints three times in milliseconds: from `verify` until the card is
// on the screen; the longest that anything held its main loop before that call; and the longest from that
// call until the card showed.
//
// Its arguments: first how, "prewarmed" or "cold", over the app's window with theme "light"; or
// "silent-light" or "silent-auto", cold, over the screen, on a session bus of its own whose settings portal
// takes every call and never answers, with theme "light" or "auto". Then optionally "authority", for a
// service whose certificate an authority signs, the one that the app trusts. Otherwise the app trusts the
// service's own.

#include <quorrin/linux.h>
#include <quorrin/quorrin.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string_view>

#include "bench/main_loop_turns.h"
#include "testing/desktop.h"
#include "testing/fake_portal.h"
#include "testing/private_keyring.h"
#include "testing/service/server.h"
#include "testing/temporary_folder.h"

namespace {

using namespace quorrin;
using namespace std::chrono_literals;

/// About what a user needs to fill in a form.
constexpr auto kTimeBeforeVerify = 2s;
constexpr auto kPatience = 60s;

bool shows(VirtualDisplay::Point at, std::uint32_t color) {
  const std::uint32_t shown = VirtualDisplay::shared().pixel(at);
  for (const int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int>((shown >> shift) & 0xff) - static_cast<int>((color >> shift) & 0xff)) > 1) {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  namespace slider = standin::slider;
  const std::string_view mode = argc > 1 ? argv[1] : "cold";
  const bool overScreen = mode.starts_with("silent-");
  const AppWindow app;
  // After the display, which sets a bus of its own for the app.
  std::optional<PrivateKeyring> bus;
  std::optional<FakePortal> portal;
  if (overScreen) {
    bus.emplace(PrivateKeyring::State::absent);
    setenv("DBUS_SESSION_BUS_ADDRESS", bus->busAddress().c_str(), 1);
    portal.emplace(bus->busAddress(), nullptr);
  }
  const TemporaryFolder state;
  standin::Service service({.interaction = standin::Interaction::atOnce});
  const bool byAuthority = argc > 2 && argv[2] == std::string_view("authority");
  const standin::Server server(service,
                               byAuthority ? standin::Issuer::newAuthority : standin::Issuer::itself);
  setHostOptions({.stateDirectory = state.path(),
                  .proxy = server.proxyUrl(),
                  .trustedCertificate = server.certificatePath()});

  QuorrinConfig config("app-key");
  config.theme = mode == "silent-auto" ? "auto" : "light";
  config.prewarm = mode == "prewarmed";
  QuorrinClient::shared().initialize(config);
  const Milliseconds longestBefore = longestTurnFor(kTimeBeforeVerify);

  const int x = slider::kHandleRim.x - slider::kCardWidth / 2;
  const int y = slider::kHandleRim.y - slider::kCardHeight / 2;
  const auto handle =
      overScreen ? VirtualDisplay::Point{VirtualDisplay::kWidth / 2 + x, VirtualDisplay::kHeight / 2 + y}
                 : app.fromCentre(x, y);
  const auto giveUp = std::chrono::steady_clock::now() + kPatience;
  bool revealed = false;
  Milliseconds longestUntilRevealed{};
  const Milliseconds untilRevealed = timeOf([&] {
    QuorrinClient::shared().verify(overScreen ? QuorrinPresenter() : presenterFor(app.window()));
    longestUntilRevealed = longestTurnUntil([&] {
      revealed = shows(handle, slider::kHandleColor);
      return revealed || std::chrono::steady_clock::now() > giveUp;
    });
  });
  if (!revealed) return 1;
  std::cout << untilRevealed.count() << ' ' << longestBefore.count() << ' ' << longestUntilRevealed.count()
            << '\n';
}
