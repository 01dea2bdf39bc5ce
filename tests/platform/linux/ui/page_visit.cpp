// Visits one page in a dialog, as an app on the SDK would, and prints each string that the page posts, a
// line each, until it posts "stored". Its arguments: the app's id, its state directory (which may be empty),
// the proxy, the certificate to trust, and the page's URL. Exits with 0 once it has heard "stored".

#include <quorrin/linux.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/ui.h"
#include "testing/main_loop.h"

namespace quorrin {
namespace {

constexpr auto kPatience = std::chrono::seconds(60);

struct Printer : DialogEvents {
  void didAppear() override {}
  void didRequestClose() override {}
  void didTapMask() override {}
  void didTouch(const Touch&) override {}
  void didFinishNavigation() override {}
  void didFailNavigation(const TransportError& error, bool) override {
    print(std::string("failed: ") + error.what());
  }
  void webContentProcessDidTerminate() override { print("terminated"); }
  void didReceiveMessage(const std::string& body, bool) override { print(body); }

  void print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    ended = ended || line == "stored" || line == "terminated" || line.starts_with("failed");
    stored = stored || line == "stored";
  }

  bool ended = false;
  bool stored = false;
};

int visit(char** arguments) {
  const auto [appId, stateDirectory, proxy, certificate, url] =
      std::array{arguments[0], arguments[1], arguments[2], arguments[3], arguments[4]};
  if (!setHostOptions({.appId = appId,
                       .stateDirectory = stateDirectory,
                       .proxy = proxy,
                       .trustedCertificate = certificate})) {
    return 2;
  }
  const auto printer = std::make_shared<Printer>();
  const auto dialog = systemUi().openDialog(nullptr, {.cardSize = {300, 200}, .messageHandlerName = "test"},
                                            nullptr, printer);
  if (!dialog) return 1;
  dialog->webView().loadUrl(url, kPatience);
  runMainLoopUntil([&] { return printer->ended; }, kPatience);
  return printer->stored ? 0 : 1;
}

}  // namespace
}  // namespace quorrin

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s APP_ID STATE_DIRECTORY PROXY CERTIFICATE URL\n", argv[0]);
    return 2;
  }
  return quorrin::visit(argv + 1);
}
