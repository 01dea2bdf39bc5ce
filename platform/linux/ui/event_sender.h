#pragma once

#include <memory>
#include <utility>

#include "platform/runtime.h"
#include "platform/ui.h"

namespace quorrin {

/// Delivers a dialog's events in order, each in a turn of the main queue of its own, so that the listener
/// never runs beneath GTK or WebKit. What is still on its way when the sender goes is dropped.
class EventSender {
 public:
  /// Holds `listener` for as long as the sender lives.
  explicit EventSender(std::shared_ptr<DialogEvents> listener)
      : listener_(std::make_shared<std::shared_ptr<DialogEvents>>(std::move(listener))) {}

  void send(auto event, auto... arguments) const {
    systemRuntime().main().post([sender = std::weak_ptr(listener_), event, arguments...] {
      if (const auto listener = sender.lock(); listener && *listener) ((**listener).*event)(arguments...);
    });
  }

 private:
  std::shared_ptr<std::shared_ptr<DialogEvents>> listener_;
};

}  // namespace quorrin
