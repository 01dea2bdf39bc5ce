// An app that shows its first dialog, and prints two times in milliseconds: from `verify` until the card is
// on the screen, and the longest that anything held its main loop before that call.

#include <quorrin/linux.h>
#include <quorrin/quorrin.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string_view>
#include <thread>

#include "testing/desktop.h"
#include "testing/service/server.h"
#include "testing/temporary_folder.h"

namespace {

using namespace quorrin;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

/// About what a user needs to fill in a form.
constexpr auto kTimeBeforeVerify = 2s;

Milliseconds timeOf(const auto& work) {
  const auto start = Clock::now();
  work();
  return Clock::now() - start;
}

/// Plays an app that has nothing to do, and gives the longest turn of its main loop.
Milliseconds idleFor(Clock::duration time) {
  Milliseconds longest{};
  for (const auto end = Clock::now() + time; Clock::now() < end;) {
    longest = std::max(longest, timeOf([] { g_main_context_iteration(nullptr, /*may_block=*/FALSE); }));
    if (!g_main_context_pending(nullptr)) std::this_thread::sleep_for(1ms);
  }
  return longest;
}

}  // namespace

int main(int argc, char** argv) {
  namespace slider = standin::slider;
  const AppWindow app;
  const TemporaryFolder state;
  standin::Service service({.interaction = standin::Interaction::atOnce});
  const standin::Server server(service);
  setHostOptions({.stateDirectory = state.path(),
                  .proxy = server.proxyUrl(),
                  .trustedCertificate = server.certificatePath()});

  QuorrinConfig config("app-key");
  config.theme = "light";
  config.prewarm = argc > 1 && argv[1] == std::string_view("prewarmed");
  QuorrinClient::shared().initialize(config);
  const Milliseconds longestTurn = idleFor(kTimeBeforeVerify);

  const auto handle = app.fromCentre(slider::kHandleRim.x - slider::kCardWidth / 2,
                                     slider::kHandleRim.y - slider::kCardHeight / 2);
  bool revealed = false;
  const Milliseconds untilRevealed = timeOf([&] {
    QuorrinClient::shared().verify(presenterFor(app.window()));
    revealed = waitForPixel(handle, slider::kHandleColor);
  });
  if (!revealed) return 1;
  std::cout << untilRevealed.count() << ' ' << longestTurn.count() << '\n';
}
