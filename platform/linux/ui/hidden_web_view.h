#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/linux/ui/web_view.h"
#include "platform/promise.h"

namespace quorrin {

/// A web view that nobody waits for, so it starts only when the app's main loop has time to spare.
class HiddenWebView final : public WebView {
 public:
  HiddenWebView();

  /// Null until it has started.
  const LinuxWebView* started() const { return *view_ ? &**view_ : nullptr; }

  void loadHtml(const std::string& html, const std::string& baseUrl) override;
  void loadUrl(const std::string& url, Duration timeout) override;
  void evaluate(const std::string& script) override;

 private:
  void onceStarted(std::function<void(WebView&)> call);

  Promise<> engineWarm_;
  std::shared_ptr<std::optional<LinuxWebView>> view_ = std::make_shared<std::optional<LinuxWebView>>();
};

}  // namespace quorrin
