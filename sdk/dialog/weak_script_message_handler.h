#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/ui.h"

namespace quorrin {

/// Stands between a dialog and its window: the window and its web view hold this, and this holds the
/// dialog weakly, so that neither keeps the dialog alive. It hands on the page's script messages and the
/// window's other events while the dialog lives, and drops them once it is gone. Main thread only.
class QuorrinWeakScriptMessageHandler final : public DialogEvents {
 public:
  explicit QuorrinWeakScriptMessageHandler(std::weak_ptr<DialogEvents> target) : target_(std::move(target)) {}

  void didReceiveMessage(const std::string& body, bool fromMainFrame) override {
    forward(&DialogEvents::didReceiveMessage, body, fromMainFrame);
  }

  void didAppear() override { forward(&DialogEvents::didAppear); }
  void didRequestClose() override { forward(&DialogEvents::didRequestClose); }
  void didTapMask() override { forward(&DialogEvents::didTapMask); }
  void didTouch(const Touch& touch) override { forward(&DialogEvents::didTouch, touch); }
  void didFinishNavigation() override { forward(&DialogEvents::didFinishNavigation); }
  void didFailNavigation(const TransportError& error, bool provisional) override {
    forward(&DialogEvents::didFailNavigation, error, provisional);
  }
  void webContentProcessDidTerminate() override { forward(&DialogEvents::webContentProcessDidTerminate); }

 private:
  template <class Event, class... Arguments>
  void forward(Event event, const Arguments&... arguments) const {
    if (const auto target = target_.lock()) ((*target).*event)(arguments...);
  }

  std::weak_ptr<DialogEvents> target_;
};

}  // namespace quorrin
