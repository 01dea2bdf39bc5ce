#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "platform/linux/ui/connections.h"

namespace quorrin {

/// The script world of the SDK's own scripts, out of the reach of pages.
inline constexpr const char* kPrivateWorld = "quorrin";

/// Gives every frame of a view's pages `window.webkit.messageHandlers.<name>.postMessage(string)`.
///
/// WebKit does not say which frame a message came from. So its real handler lives in a script world that
/// pages cannot enter, where a relay in each frame marks what that frame's page hands it.
class MessageChannel {
 public:
  using Receiver = std::function<void(const std::string& body, bool fromMainFrame)>;
  /// Is given the number that a script of `drawnScript` was made with.
  using Drawn = std::function<void(int turn)>;

  /// `name` is a JavaScript identifier.
  MessageChannel(WebKitWebView* view, const std::string& name, Receiver receiver, Drawn drawn);

  /// For the private world: once WebKit has drawn a frame of what the page holds now, it has `drawn` given
  /// `turn`. It answers through the channel rather than as a script's result, because WebKit keeps a view
  /// that goes while a result is owed, cancelled or not, for seconds after, while its web process lives on.
  std::string drawnScript(int turn) const;

 private:
  std::string name_;
  Connections connections_;
};

}  // namespace quorrin
