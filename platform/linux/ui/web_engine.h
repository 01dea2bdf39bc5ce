#pragma once

#include <webkit2/webkit2.h>

#include "platform/linux/ui/extra_trust.h"
#include "platform/linux/ui/widgets.h"
#include "platform/task.h"

namespace quorrin {

/// The SDK's own web context, which shares nothing with the app's. Its pages' cookies, storage and cache
/// last from one launch to the next, in a folder of the SDK's state of their own. It needs a display, and
/// belongs to the main thread.
class WebEngine {
 public:
  static WebEngine& shared();

  /// Does what the first call of `shared` would do in one long turn of the main loop, but step by step, each
  /// after the app has handled its events and drawn. Settles at such a moment too. Every call shares the
  /// first one's work.
  static Promise<> warmUp();

  /// A `WebKitWebView` whose pages can show nothing outside it and reach no file. It runs in the web process
  /// of `related`, or in the engine's own when that is null, which outlasts the last view by a few seconds.
  OwnedWidget makeView(WebKitWebView* related);

  ExtraTrust& extraTrust() { return extraTrust_; }

 private:
  WebEngine();

  OwnedWidget makeWebKitView(WebKitWebView* related);
  WebKitWebView* processKeeper();
  void viewGone();

  OwnedObject<WebKitWebContext> context_;
  OwnedObject<WebKitWebsitePolicies> policies_;
  ExtraTrust extraTrust_;
  /// A blank page that holds the engine's web process while views come and go.
  OwnedWidget keeper_;
  bool keepersProcessEnded_ = false;
  int views_ = 0;
  Timer keeperRelease_;
};

}  // namespace quorrin
