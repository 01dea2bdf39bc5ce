#include "sdk/dialog/view_controller.h"

#include <utility>

#include "sdk/dialog/layout.h"
#include "sdk/dialog/loading_indicator.h"
#include "sdk/dialog/page_scripts.h"
#include "sdk/dialog/weak_script_message_handler.h"
#include "sdk/dialog/web_view_prewarm.h"
#include "sdk/signals/touch_sink.h"

namespace quorrin {
namespace {

/// How long a loaded page has to report a layout that fits, before the card shows anyway.
constexpr auto kRevealTimeout = 600ms;
constexpr auto kResizeAnimation = 250ms;
constexpr auto kIndicatorFade = 120ms;

}  // namespace

QuorrinViewController::QuorrinViewController(DialogServices services, DialogSetup setup)
    : services_(services),
      onDismiss_(std::exchange(setup.onDismiss, nullptr)),
      setup_(std::move(setup)),
      debugLog_(services.host, setup_.config.debug),
      revealGate_(initialGate(setup_)) {}

void QuorrinViewController::present(const QuorrinPresenter& presenter) {
  if (isCompleted_) return;
  window_ = services_.ui.openDialog(presenter.window(), initialLayout(setup_, services_.host),
                                    services_.prewarm.webView(),
                                    std::make_shared<QuorrinWeakScriptMessageHandler>(weak_from_this()));
  services_.prewarm.release();
  if (!window_) return failLater("webview_load_error", "No display available");
  startLoading();
}

void QuorrinViewController::refresh() { evaluate(page_scripts::kRefresh); }

void QuorrinViewController::dismissFromHost() {
  if (isCompleted_) return;
  evaluate(page_scripts::kClose);
  complete([](QuorrinDelegate&) {});
}

void QuorrinViewController::complete(const std::function<void(QuorrinDelegate&)>& report) {
  isCompleted_ = true;
  // First, or an app that answers with a modal window of its own would find ours in the way.
  window_.reset();
  const Work onDismiss = std::exchange(onDismiss_, nullptr);
  if (const auto delegate = setup_.delegate.lock()) report(*delegate);
  if (onDismiss) onDismiss();
}

void QuorrinViewController::didAppear() {
  const Work show = whileOpen(&QuorrinViewController::showLoadingIndicator);
  services_.runtime.main().postAfter(QuorrinDialogReveal::indicatorDelay(setup_.config), show);
}

void QuorrinViewController::didRequestClose() { later(&QuorrinViewController::handleClose); }

void QuorrinViewController::didTapMask() {
  if (setup_.config.maskClosable) later(&QuorrinViewController::handleClose);
}

void QuorrinViewController::didTouch(const Touch& touch) { touchProbe_.touched(touch); }

void QuorrinViewController::didFinishNavigation() {
  debugLog_("WebView did finish loading");
  evaluate(page_scripts::kHideScrollBars);
  markPageShown();
}

void QuorrinViewController::showLoadingIndicator() {
  if (revealGate_.revealed || std::exchange(indicatorShown_, true)) return;
  const bool animated = !services_.ui.reducesMotion();
  window_->showIndicator(animated, animated ? kIndicatorFade : 0ms);
}

void QuorrinViewController::hideLoadingView() {
  loadingShowTimer_.cancel();
  window_->setLoadingViewVisible(false);
}

void QuorrinViewController::markPageShown() {
  if (std::exchange(revealGate_.pageShown, true)) return;
  revealIfReady();
  const Work revealAnyway = whileOpen([](QuorrinViewController& self) {
    if (!std::exchange(self.revealGate_.revealed, true)) self.revealDialog();
  });
  services_.runtime.main().postAfter(kRevealTimeout, revealAnyway);
}

void QuorrinViewController::confirmSize() {
  revealGate_.sized = true;
  revealIfReady();
}

void QuorrinViewController::resizeDialog(Size size) {
  window_->resizeCard(size, revealGate_.revealed ? kResizeAnimation : 0ms);
  revealGate_.card = size;
  confirmSize();
  debugLog_("WebView resized to: {:.1f}x{:.1f}", size.width, size.height);
}

void QuorrinViewController::revealIfReady() {
  if (revealGate_.tryReveal()) revealDialog();
}

void QuorrinViewController::revealDialog() {
  window_->hideIndicator();
  window_->revealCard();
}

void QuorrinViewController::evaluate(std::string_view script) {
  if (window_ && !script.empty()) window_->webView().evaluate(std::string(script));
}

Work QuorrinViewController::whileOpen(Step step) {
  return [weak = weak_from_this(), step = std::move(step)] {
    if (const auto self = weak.lock(); self && !self->isCompleted_) step(*self);
  };
}

void QuorrinViewController::later(Step step) { services_.runtime.main().post(whileOpen(std::move(step))); }

}  // namespace quorrin
