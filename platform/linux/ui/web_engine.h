#pragma once

#include <webkit2/webkit2.h>

#include "platform/linux/ui/extra_trust.h"
#include "platform/linux/ui/widgets.h"

namespace quorrin {

/// The SDK's own web context, which shares nothing with the app's and stores nothing. It needs a display,
/// and belongs to the main thread.
class WebEngine {
 public:
  static WebEngine& shared();

  /// A `WebKitWebView` whose pages can show nothing outside it and reach no file. It runs in the web process
  /// of `related`, or in a new one when that is null.
  OwnedWidget makeView(WebKitWebView* related);

  ExtraTrust& extraTrust() { return extraTrust_; }

 private:
  WebEngine();

  OwnedObject<WebKitWebContext> context_;
  OwnedObject<WebKitSettings> settings_;
  OwnedObject<WebKitWebsitePolicies> policies_;
  ExtraTrust extraTrust_;
};

}  // namespace quorrin
