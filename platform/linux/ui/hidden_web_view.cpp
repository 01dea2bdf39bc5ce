#include "platform/linux/ui/hidden_web_view.h"

#include <utility>

#include "platform/linux/ui/web_engine.h"

namespace quorrin {

HiddenWebView::HiddenWebView() : engineWarm_(WebEngine::warmUp()) {}

void HiddenWebView::loadHtml(const std::string& html, const std::string& baseUrl) {
  onceStarted([=](WebView& view) { view.loadHtml(html, baseUrl); });
}

void HiddenWebView::loadUrl(const std::string& url, Duration timeout) {
  onceStarted([=](WebView& view) { view.loadUrl(url, timeout); });
}

void HiddenWebView::evaluate(const std::string& script) {
  onceStarted([=](WebView& view) { view.evaluate(script); });
}

void HiddenWebView::onceStarted(std::function<void(WebView&)> call) {
  engineWarm_.then([weak = std::weak_ptr(view_), call = std::move(call)](std::monostate) {
    if (const auto view = weak.lock()) call(*view ? **view : view->emplace());
  });
}

}  // namespace quorrin
