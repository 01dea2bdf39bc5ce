// An app with no GTK of its own, and no locale set, that verifies once with the prewarm on and no window to
// present from. It prints the outcome, then what its locale, name and class are afterwards, a line each. The
// stand-in's proxy, certificate and a state folder come from the environment: STAND_IN_PROXY,
// STAND_IN_CERTIFICATE and STATE_DIRECTORY.

#include <gdk/gdk.h>
#include <quorrin/linux.h>
#include <quorrin/quorrin.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "testing/main_loop.h"

namespace {

using namespace quorrin;

struct Outcome : QuorrinDelegate {
  void captchaWithDidSucceedWith(const QuorrinResult& result) override { text = result.passToken(); }
  void captchaWithDidFailWithError(const QuorrinError& error) override { text = error.code(); }
  void captchaDidClose() override { text = "closed"; }

  std::optional<std::string> text;
};

const char* orNull(const char* text) { return text ? text : "(null)"; }

}  // namespace

int main() {
  if (!setHostOptions({.stateDirectory = std::getenv("STATE_DIRECTORY"),
                       .proxy = std::getenv("STAND_IN_PROXY"),
                       .trustedCertificate = std::getenv("STAND_IN_CERTIFICATE")})) {
    return 2;
  }
  const auto outcome = std::make_shared<Outcome>();
  QuorrinClient::shared()
      .initialize(QuorrinConfigBuilder().appKey("app-key").prewarm(true).build())
      .setDelegate(outcome)
      .verify();
  runMainLoopUntil([&] { return outcome->text.has_value(); });

  std::printf("%s\nlocale %s\nname %s\nclass %s\n", outcome->text.value_or("none").c_str(),
              std::setlocale(LC_ALL, nullptr), orNull(g_get_prgname()), orNull(gdk_get_program_class()));
}
