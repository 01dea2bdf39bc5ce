#include "platform/linux/ui/deferred_views.h"

#include <utility>

#include "platform/linux/ui/display.h"
#include "platform/linux/ui/web_module_loader.h"
#include "platform/runtime.h"

namespace quorrin {

DeferredWebView::DeferredWebView() {
  if (hasDisplay()) {
    start(state_);
    return;
  }
  displayOpened_.add(gdk_display_manager_get(), "display-opened", [weak = std::weak_ptr(state_)] {
    // In a turn of its own: the gtk_init that opened the display is still at work.
    systemRuntime().main().post([weak] {
      if (const auto state = weak.lock()) start(state);
    });
  });
}

void DeferredWebView::start(const std::shared_ptr<State>& started) {
  if (std::exchange(started->loading, true)) return;
  loadWebModule().then([weak = std::weak_ptr(started)](const WebModuleLoad& load) {
    const auto state = weak.lock();
    if (!state) return;
    if (load.module) state->view = load.module->makeHiddenWebView();
    const auto waiting = std::exchange(state->waiting, {});
    if (state->view) {
      for (const auto& call : waiting) call(*state->view);
    } else {
      state->absent = true;
    }
  });
}

void DeferredWebView::loadHtml(const std::string& html, const std::string& baseUrl) {
  call([=](WebView& view) { view.loadHtml(html, baseUrl); });
}

void DeferredWebView::loadUrl(const std::string& url, Duration timeout) {
  call([=](WebView& view) { view.loadUrl(url, timeout); });
}

void DeferredWebView::evaluate(const std::string& script) {
  call([=](WebView& view) { view.evaluate(script); });
}

void DeferredWebView::call(Call call) {
  if (state_->view) return call(*state_->view);
  if (!state_->absent) state_->waiting.push_back(std::move(call));
}

DeferredDialogWindow::DeferredDialogWindow(GtkWindow* parent, DialogLayout layout, WebView* warm,
                                           std::shared_ptr<DialogEvents> events)
    : state_(std::make_shared<State>(parent, std::move(layout), warm, std::move(events))) {
  loadWebModule().then([weak = std::weak_ptr(state_)](const WebModuleLoad& load) {
    if (!load.module) {
      if (const auto state = weak.lock()) state->fail(load.failure);
      return;
    }
    load.module->warmUp().then([weak, &module = *load.module](std::monostate) {
      if (const auto state = weak.lock()) state->open(module);
    });
  });
  // The view may be gone by the time a window that did not open at once does.
  state_->warm = nullptr;
}

DeferredDialogWindow::State::State(GtkWindow* over, DialogLayout shape, WebView* warmView,
                                   std::shared_ptr<DialogEvents> listener)
    : parent(over ? GTK_WINDOW(g_object_ref(over)) : nullptr),
      layout(std::move(shape)),
      warm(warmView),
      events(listener),
      sender(std::move(listener)) {}

void DeferredDialogWindow::State::open(WebModule& module) {
  if (parent && !gtk_widget_get_mapped(GTK_WIDGET(parent.get()))) {
    // The app's window went while the engine started. An open window would have asked to close then.
    failure = "The app's window is gone";
    waiting.clear();
    sender.send(&DialogEvents::didRequestClose);
    return;
  }
  window = module.openDialog(parent.get(), layout, warm, events);
  parent.reset();
  for (const auto& call : std::exchange(waiting, {})) call(*window);
}

void DeferredDialogWindow::State::fail(std::string why) {
  failure = "No web engine: " + why;
  waiting.clear();
  for (; waitingLoads > 0; --waitingLoads) failLoad();
}

void DeferredDialogWindow::State::failLoad() const {
  const TransportError error(TransportError::Code::unknown, *failure, /*requestSent=*/false);
  sender.send(&DialogEvents::didFailNavigation, error, /*provisional=*/true);
}

void DeferredDialogWindow::call(Call call, bool isLoad) {
  State& state = *state_;
  if (state.window) return call(*state.window);
  if (state.failure) {
    if (isLoad) state.failLoad();
    return;
  }
  state.waiting.push_back(std::move(call));
  state.waitingLoads += isLoad ? 1 : 0;
}

void DeferredDialogWindow::revealCard() {
  call([](DialogWindow& window) { window.revealCard(); });
}

void DeferredDialogWindow::resizeCard(Size size, Duration animation) {
  call([=](DialogWindow& window) { window.resizeCard(size, animation); });
}

void DeferredDialogWindow::setLoadingViewVisible(bool visible) {
  call([=](DialogWindow& window) { window.setLoadingViewVisible(visible); });
}

void DeferredDialogWindow::showIndicator(bool animated, Duration fade) {
  call([=](DialogWindow& window) { window.showIndicator(animated, fade); });
}

void DeferredDialogWindow::hideIndicator() {
  call([](DialogWindow& window) { window.hideIndicator(); });
}

void DeferredDialogWindow::Page::loadHtml(const std::string& html, const std::string& baseUrl) {
  window_.call([=](DialogWindow& window) { window.webView().loadHtml(html, baseUrl); }, /*isLoad=*/true);
}

void DeferredDialogWindow::Page::loadUrl(const std::string& url, Duration timeout) {
  window_.call([=](DialogWindow& window) { window.webView().loadUrl(url, timeout); }, /*isLoad=*/true);
}

void DeferredDialogWindow::Page::evaluate(const std::string& script) {
  window_.call([=](DialogWindow& window) { window.webView().evaluate(script); });
}

}  // namespace quorrin
