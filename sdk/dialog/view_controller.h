#pragma once

#include <quorrin/presenter.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/promise.h"
#include "platform/ui.h"
#include "sdk/dialog/reveal_gate.h"
#include "sdk/dialog/services.h"
#include "sdk/dialog/setup.h"
#include "sdk/signals/touch_sink.h"
#include "sdk/support/debug_log.h"
#include "sdk/support/json.h"

namespace quorrin {

/// The captcha dialog of one verification. It belongs to the main thread, and must be held by a
/// `shared_ptr`; dropping it closes its window and tells nobody.
///
/// It ends once: in success, failure, close or `dismissFromHost`. The window is gone before the delegate
/// hears of the end, and the delegate hears nothing after it. No delegate call comes from inside a call
/// to the controller, and each may dismiss or drop it.
class QuorrinViewController final : public DialogEvents,
                                    public std::enable_shared_from_this<QuorrinViewController> {
 public:
  QuorrinViewController(DialogServices services, DialogSetup setup);

  /// Opens the window and starts loading; call it once. Without a display the dialog fails with
  /// "webview_load_error".
  void present(const QuorrinPresenter& presenter);
  /// Asks the page for a new challenge.
  void refresh();
  /// Ends the dialog at once, without a word to the delegate.
  void dismissFromHost();

 private:
  using Step = std::function<void(QuorrinViewController&)>;

  // The window: view_controller.cpp
  void didAppear() override;
  void didRequestClose() override;
  void didTapMask() override;
  void didTouch(const Touch& touch) override;
  void didFinishNavigation() override;

  void showLoadingIndicator();
  void hideLoadingView();
  void markPageShown();
  void confirmSize();
  void resizeDialog(Size size);
  void revealIfReady();
  void revealDialog();
  void evaluate(std::string_view script);
  void complete(const std::function<void(QuorrinDelegate&)>& report);

  /// Work for the main queue that takes `step`, unless the dialog has ended or gone by then.
  Work whileOpen(Step step);
  void later(Step step);
  /// Takes `step` on the main thread with what `promise` gives, on the terms of `whileOpen`.
  template <class T, class Function>
  void whenResolved(const Promise<T>& promise, Function step);

  // Loading: page_loading.cpp
  void didFailNavigation(const TransportError& error, bool provisional) override;
  void webContentProcessDidTerminate() override;

  void startLoading();
  void loadLocalPage();
  void loadLocalHtml(const std::optional<std::string>& html);
  void loadRemotePage();
  void failLater(const std::string& code, const std::string& message);

  // The page's messages: bridge.cpp
  void didReceiveMessage(const std::string& body, bool fromMainFrame) override;

  void handleScriptMessage(const std::string& body, bool fromMainFrame);
  void handleDeviceSign(JsonView message, bool fromMainFrame);
  void handleReady();
  void handleSuccess(JsonView data);
  void handleFail(JsonView data);
  void handleClose();
  void handleOffline();
  void handleLayout(JsonView data);
  void handleLoading(JsonView data);
  void handleTypeChange(JsonView data);
  void handleResize(JsonView data);
  void handleOpenUrl(JsonView data);

  DialogServices services_;
  Work onDismiss_;
  DialogSetup setup_;
  DebugLog debugLog_;

  std::unique_ptr<DialogWindow> window_;
  const QuorrinTouchProbeRecognizer touchProbe_{services_.touchSink};
  QuorrinDialogReveal::Gate revealGate_;
  Timer loadingShowTimer_;
  std::string currentDisplayType_;
  std::size_t remoteHostIndex_ = 0;
  bool loadingRemotePage_ = false;
  bool indicatorShown_ = false;
  bool isCompleted_ = false;
};

template <class T, class Function>
void QuorrinViewController::whenResolved(const Promise<T>& promise, Function step) {
  const auto result = std::make_shared<T>();
  const Work work = whileOpen([result, step](QuorrinViewController& self) { step(self, *result); });
  // A step that could not be taken for want of memory would leave the dialog waiting for good.
  promise.then([&main = services_.runtime.main(), result, work](const T& value) noexcept {
    *result = value;
    main.post(work);
  });
}

}  // namespace quorrin
