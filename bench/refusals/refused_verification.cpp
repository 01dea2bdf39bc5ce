// One verification against the stand-in service, in which allocations fail on one of the SDK's threads,
// from the first call into the SDK on:
//
//   quorrin-refused-verification THREAD FIRST [COUNT] [--trap]
//
// THREAD is a thread's name ("main" for the app's). The FIRST-th allocation on it, and the COUNT - 1 after it
// (default 1), fail; with --trap, each refusal stops at a breakpoint, for a debugger. Each answer that the
// app hears is printed as `answered success` or `answered failure CODE`, and at the end, `counted N refused
// R`: how many allocations the thread made before the first answer, and how many of them failed.
// `scripts/refuse-allocations` runs it once for each.

#include <glib.h>
#include <quorrin/linux.h>
#include <quorrin/quorrin.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "testing/refused_allocations.h"
#include "testing/service/server.h"
#include "testing/temporary_folder.h"

namespace {

using namespace quorrin;

/// Long enough to hear a second answer, where one comes.
constexpr guint kListenAfterAnswerMs = 500;

class App final : public QuorrinDelegate {
 public:
  bool hasEnded() const { return hasEnded_; }

  void captchaWithDidSucceedWith(const QuorrinResult&) override { answer("success"); }
  void captchaWithDidFailWithError(const QuorrinError& error) override { answer("failure " + error.code()); }
  void captchaDidClose() override { answer("close"); }

 private:
  void answer(const std::string& what) {
    if (answers_++ == 0) {
      refusals::stop();
      counted_ = refusals::counted();
      refused_ = refusals::refused();
      g_timeout_add_once(
          kListenAfterAnswerMs, [](gpointer self) { static_cast<App*>(self)->end(); }, this);
    }
    std::printf("answered %s\n", what.c_str());
  }

  void end() {
    std::printf("counted %zu refused %zu\n", counted_, refused_);
    hasEnded_ = true;
  }

  int answers_ = 0;
  std::size_t counted_ = 0;
  std::size_t refused_ = 0;
  bool hasEnded_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s THREAD FIRST [COUNT]\n", argv[0]);
    return 2;
  }
  const bool trap = std::string_view(argv[argc - 1]) == "--trap";
  const int counted = argc - trap;
  const refusals::Refusal refusal{.thread = argv[1],
                                  .first = std::stoul(argv[2]),
                                  .count = counted > 3 ? std::stoul(argv[3]) : 1,
                                  .trap = trap};

  const TemporaryFolder state;
  standin::Service service({.interaction = standin::Interaction::never, .recording = false});
  standin::Server server(service);
  if (!setHostOptions({.appId = "io.quorrin.refusals",
                       .stateDirectory = state.path(),
                       .proxy = server.proxyUrl(),
                       .trustedCertificate = server.certificatePath()})) {
    return 2;
  }

  const auto app = std::make_shared<App>();
  QuorrinConfig config("app-key");
  config.action = "login";
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  refusals::refuse(refusal);
  QuorrinClient::shared().initialize(config).setDelegate(app);
  QuorrinClient::shared().verify({});
  while (!app->hasEnded()) g_main_context_iteration(nullptr, /*may_block=*/TRUE);
  return 0;
}
