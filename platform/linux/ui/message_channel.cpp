#include "platform/linux/ui/message_channel.h"

#include <cstdlib>
#include <string_view>
#include <utility>

namespace quorrin {
namespace {

// The two worlds share only the DOM. An event crosses it at once, which keeps messages in order, and
// reaches no other frame.
constexpr std::string_view kPageScript = R"js((name) => {
  const dispatch = dispatchEvent.bind(window), Message = CustomEvent;
  const postMessage = (detail) => {
    if (typeof detail === "string") dispatch(new Message("quorrin-message", { detail }));
  };
  window.webkit = { messageHandlers: { [name]: { postMessage } } };
})js";

constexpr std::string_view kRelayScript = R"js((name) => {
  addEventListener("quorrin-message", (event) => {
    if (typeof event.detail !== "string") return;
    event.stopImmediatePropagation();
    webkit.messageHandlers[name].postMessage((window === top ? "M" : "S") + event.detail);
  }, true);
})js";

/// The page's next drawing comes after the first frame's callbacks, and WebKit hands what it drew to the
/// view before the next frame's.
constexpr std::string_view kDrawnScript = R"js((name, turn) => {
  (async () => {
    for (let frame = 0; frame < 2; ++frame) await new Promise(requestAnimationFrame);
    webkit.messageHandlers[name].postMessage("D" + turn);
  })();
})js";

using OwnedScript = Owned<WebKitUserScript, webkit_user_script_unref>;

std::string callOf(std::string_view function, const std::string& arguments) {
  return "(" + std::string(function) + ")(" + arguments + ");";
}

std::string quoted(const std::string& name) { return "'" + name + "'"; }

/// Unlike a C string, this keeps what follows a NUL.
std::string textOf(JSCValue* value) {
  const Owned<GBytes, g_bytes_unref> bytes(jsc_value_to_string_as_bytes(value));
  gsize size = 0;
  const void* const data = bytes ? g_bytes_get_data(bytes.get(), &size) : nullptr;
  return {static_cast<const char*>(data), size};
}

}  // namespace

MessageChannel::MessageChannel(WebKitWebView* view, const std::string& name, Receiver receiver, Drawn drawn)
    : name_(name) {
  WebKitUserContentManager* const content = webkit_web_view_get_user_content_manager(view);
  connections_.add(
      content, "script-message-received",
      [receiver = std::move(receiver), drawn = std::move(drawn)](WebKitJavascriptResult* message) {
        const auto marked = textOf(webkit_javascript_result_get_js_value(message));
        if (marked.empty()) return;
        // Only the relay, which marks each frame's, and the SDK's own scripts reach the handler.
        if (marked.front() == 'D') return drawn(std::atoi(marked.c_str() + 1));
        receiver(marked.substr(1), marked.front() == 'M');
      });
  webkit_user_content_manager_register_script_message_handler_in_world(content, name.c_str(), kPrivateWorld);

  constexpr auto kFrames = WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES;
  constexpr auto kTime = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
  const OwnedScript relay(webkit_user_script_new_for_world(callOf(kRelayScript, quoted(name)).c_str(),
                                                           kFrames, kTime, kPrivateWorld, nullptr, nullptr));
  const OwnedScript page(
      webkit_user_script_new(callOf(kPageScript, quoted(name)).c_str(), kFrames, kTime, nullptr, nullptr));
  webkit_user_content_manager_add_script(content, relay.get());
  webkit_user_content_manager_add_script(content, page.get());
}

std::string MessageChannel::drawnScript(int turn) const {
  return callOf(kDrawnScript, quoted(name_) + ", " + std::to_string(turn));
}

}  // namespace quorrin
