#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <memory>

#include "platform/promise.h"
#include "platform/runtime.h"
#include "platform/ui.h"

// The one door between a library and its web module: the file beside it that holds WebKit and the dialog's
// window, which the library loads only when an app first warms a web view or opens a dialog. Both sides are
// built together from this header; neither links the other, and neither looks at the other's types.

namespace quorrin {

struct QuorrinHostOptions;

/// What the library lends its module, for as long as the process lives: the module makes no runtime and
/// keeps no options of its own.
struct WebModuleHost {
  int revision = 0;
  Runtime* runtime = nullptr;
  const QuorrinHostOptions* options = nullptr;
  /// Where the pages keep what they store.
  std::filesystem::path stateFolder;
};

/// Raised whenever either side of the door changes shape, so that a stray module from another build is
/// refused rather than run.
constexpr int kWebModuleRevision = 2;

/// What the module does for the library. Main thread only, like the views it makes.
class WebModule {
 public:
  /// Starts the web engine a step at a time, each in a turn of the main loop of its own. Settles on the main
  /// thread once the engine is up.
  virtual Promise<> warmUp() = 0;

  virtual std::unique_ptr<WebView> makeHiddenWebView() = 0;
  /// `parent` is a mapped window or null; `warm` is null or a view that this module made.
  virtual std::unique_ptr<DialogWindow> openDialog(GtkWindow* parent, const DialogLayout& layout,
                                                   WebView* warm, std::shared_ptr<DialogEvents> events) = 0;

 protected:
  ~WebModule() = default;
};

/// The module's one exported function. Null when `host` is of another revision.
using WebModuleEntry = WebModule* (*)(const WebModuleHost* host);
constexpr const char* kWebModuleEntry = "quorrin_web_module";

}  // namespace quorrin
