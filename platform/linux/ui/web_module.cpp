// The web module's side of the door. It is compiled into the module only, never into a library.

#include "platform/linux/ui/web_module.h"

#include "platform/linux/options.h"
#include "platform/linux/state_folder.h"
#include "platform/linux/ui/dialog_window.h"
#include "platform/linux/ui/hidden_web_view.h"
#include "platform/linux/ui/web_engine.h"

namespace quorrin {
namespace {

/// Set once, before the library first calls the module.
const WebModuleHost* lender = nullptr;

class LinuxWebModule final : public WebModule {
 public:
  Promise<> warmUp() override { return WebEngine::warmUp(); }

  std::unique_ptr<WebView> makeHiddenWebView() override { return std::make_unique<HiddenWebView>(); }

  std::unique_ptr<DialogWindow> openDialog(GtkWindow* parent, const DialogLayout& layout, WebView* warm,
                                           std::shared_ptr<DialogEvents> events) override {
    const LinuxWebView* const related = warm ? static_cast<HiddenWebView*>(warm)->started() : nullptr;
    return std::make_unique<LinuxDialogWindow>(parent, layout, related, events);
  }
};

}  // namespace

// The module's code reaches the library's runtime, options and state through the same calls as the
// library's own.
Runtime& systemRuntime() { return *lender->runtime; }
const QuorrinHostOptions& hostOptions() { return *lender->options; }
std::filesystem::path stateFolder() { return lender->stateFolder; }

}  // namespace quorrin

extern "C" [[gnu::visibility("default")]] quorrin::WebModule* quorrin_web_module(
    const quorrin::WebModuleHost* host) {
  using namespace quorrin;
  // A module serves the one library that it lies beside.
  if (!host || host->revision != kWebModuleRevision || (lender && lender != host)) return nullptr;
  lender = host;
  static auto& module = *new LinuxWebModule;
  return &module;
}
