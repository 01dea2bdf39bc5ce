#pragma once

#include <memory>
#include <utility>

namespace quorrin {

class Presenter;

/// The place in the app that a verification is started from, over which a captcha dialog would open.
/// It does not keep the app's window alive. `presenterFor` in <quorrin/linux.h> makes one from a window.
class QuorrinPresenter {
 public:
  /// No window: a dialog opens over the screen. Verifications that need no dialog need no display.
  QuorrinPresenter() = default;

  /// For platform backends.
  explicit QuorrinPresenter(std::shared_ptr<const Presenter> window) : window_(std::move(window)) {}

  /// For platform backends: the window, or null.
  const Presenter* window() const { return window_.get(); }

 private:
  std::shared_ptr<const Presenter> window_;
};

}  // namespace quorrin
