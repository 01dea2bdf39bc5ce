#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/runtime.h"
#include "platform/ui.h"

namespace quorrin {

/// Starts a web process, and a connection to the service, before a dialog needs them. It belongs to the
/// main thread; `warm` and `release` move themselves there.
class QuorrinWebViewPrewarm {
 public:
  static QuorrinWebViewPrewarm& shared();

  QuorrinWebViewPrewarm(Runtime& runtime, Ui& ui) : runtime_(runtime), ui_(ui) {}
  ~QuorrinWebViewPrewarm() { releaseWork_.cancel(); }

  /// Keeps a hidden web view for a minute, unless there is one already or no display.
  void warm(std::optional<std::string> host);
  void release();

  /// The host of the last call to `warm`.
  const std::optional<std::string>& lastHost() const { return lastHost_; }
  /// The hidden web view, or null.
  WebView* webView() const { return webView_.get(); }

 private:
  Runtime& runtime_;
  Ui& ui_;
  std::unique_ptr<WebView> webView_;
  Timer releaseWork_;
  std::optional<std::string> lastHost_;
};

}  // namespace quorrin
