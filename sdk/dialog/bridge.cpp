#include <cmath>

#include "sdk/api/wire.h"
#include "sdk/device/device_identity.h"
#include "sdk/device/device_wire.h"
#include "sdk/dialog/view_controller.h"
#include "sdk/public/configuration.h"
#include "sdk/public/native_strings.h"
#include "sdk/public/retry_hints.h"
#include "sdk/support/url.h"

namespace quorrin {
namespace {

constexpr auto kSignatureTimeout = 200ms;

QuorrinError pageError(JsonView data, const QuorrinConfig& config) {
  const std::string code = data.text("code").value_or("unknown");
  const JsonView detail = data["detail"];
  const JsonView retryAfter = data["retryAfter"] ? data["retryAfter"] : data["retry_after"];
  return {code,
          QuorrinNativeStrings::sanitize(data.text("error", "message").value_or("Unknown error")),
          detail ? writeJson(*detail) : std::nullopt,
          boolOption(data["retryable"], code, allowsServerTokenRetry(config)),
          intOption(retryAfter),
          data.text("reason"),
          /*errorClass=*/std::nullopt,
          /*attempt=*/1,
          /*willRetry=*/false};
}

/// A side that the page leaves out stays as it is.
Size requestedSize(JsonView size, Size current) {
  const auto side = [size](std::string_view key, double fallback) {
    const auto points = size.integer(key);
    return points ? static_cast<double>(*points) : std::trunc(fallback);
  };
  return {side("width", current.width), side("height", current.height)};
}

bool isPositive(Size size) { return size.width > 0 && size.height > 0; }

}  // namespace

void QuorrinViewController::didReceiveMessage(const std::string& body, bool fromMainFrame) {
  // In a turn of its own: the app's delegate must not run inside the web view's call.
  later(
      [body, fromMainFrame](QuorrinViewController& self) { self.handleScriptMessage(body, fromMainFrame); });
}

void QuorrinViewController::handleScriptMessage(const std::string& body, bool fromMainFrame) {
  const auto document = parseJson(body);
  const JsonView message(document);
  const auto type = message.text("type");
  if (!type) return;
  debugLog_("JSBridge received: {}", *type);

  const JsonView data = message.object("data");
  if (type == "device_sign") return handleDeviceSign(message, fromMainFrame);
  if (type == "ready") return handleReady();
  if (type == "success") return handleSuccess(data);
  if (type == "error") return handleFail(data);
  if (type == "close") return handleClose();
  if (type == "layout") return handleLayout(data);
  if (type == "loading") return handleLoading(data);
  if (type == "type_change") return handleTypeChange(data);
  if (type == "resize") return handleResize(data);
  if (type == "offline") return handleOffline();
  if (type == "open_url") return handleOpenUrl(data);
  debugLog_("Unknown message type: {}", *type);
}

void QuorrinViewController::handleDeviceSign(JsonView message, bool fromMainFrame) {
  const auto request = QuorrinDeviceWire::parseDeviceSign(message);
  if (!request) return;
  const auto reply = [id = request->id](QuorrinViewController& self,
                                        const std::optional<DeviceSignature>& signature) {
    self.evaluate(QuorrinDeviceWire::signResultScript(id, signature));
  };

  const std::string& ticketId = setup_.ticketId;
  if (!fromMainFrame || ticketId.empty() || request->context.value_or(ticketId) != ticketId) {
    return reply(*this, std::nullopt);
  }
  whenResolved(services_.deviceIdentity.deviceSignature(ticketId, kSignatureTimeout), reply);
}

void QuorrinViewController::handleReady() {
  hideLoadingView();
  confirmSize();
  if (const auto delegate = setup_.delegate.lock()) delegate->captchaDidReady();
}

void QuorrinViewController::handleSuccess(JsonView data) {
  const QuorrinResult result(data.text("token").value_or(""), data.text("challengeId").value_or(""),
                             data.integer("ttl").value_or(kDefaultTokenTtl), /*isOffline=*/false,
                             /*isClientOnly=*/false);
  complete([&](QuorrinDelegate& delegate) { delegate.captchaWithDidSucceedWith(result); });
}

void QuorrinViewController::handleFail(JsonView data) {
  const QuorrinError error = pageError(data, setup_.config);
  const bool pageRetries = data.boolean("canRetry") == true && data.boolean("needNewTicket") != true;
  if (!pageRetries) {
    complete([&](QuorrinDelegate& delegate) { delegate.captchaWithDidFailWithError(error); });
  } else if (const auto delegate = setup_.delegate.lock()) {
    delegate->captchaWithDidFailWith(error);
  }
}

void QuorrinViewController::handleClose() { complete(&QuorrinDelegate::captchaDidClose); }

void QuorrinViewController::handleOffline() {
  debugLog_("Offline mode requested by JS");
  handleFail(Json{{"code", "offline_requested"}, {"message", "Offline mode requested"}});
}

void QuorrinViewController::handleLayout(JsonView data) {
  const Size layout{data.number("w").value_or(0), data.number("h").value_or(0)};
  if (!isPositive(layout)) return;
  revealGate_.layout = layout;
  revealIfReady();
}

void QuorrinViewController::handleLoading(JsonView data) {
  if (data.boolean("isLoading") == true) {
    window_->setLoadingViewVisible(true);
  } else {
    hideLoadingView();
  }
}

void QuorrinViewController::handleTypeChange(JsonView data) {
  const std::string displayType = data.text("displayType").value_or("");
  const Size size = requestedSize(data.object("size"), revealGate_.card);
  debugLog_("Type changed to: {}, size: {:.1f}x{:.1f}", displayType, size.width, size.height);
  if (!isPositive(size)) return confirmSize();
  currentDisplayType_ = displayType;
  resizeDialog(size);
}

void QuorrinViewController::handleResize(JsonView data) {
  const Size size = requestedSize(data, revealGate_.card);
  debugLog_("Resize to: {:.1f}x{:.1f}, type: {}", size.width, size.height,
            data.text("displayType").value_or(currentDisplayType_));
  if (!isPositive(size)) return confirmSize();
  resizeDialog(size);
}

void QuorrinViewController::handleOpenUrl(JsonView data) {
  const std::string url = data.text("url").value_or("");
  if (!isValidUrl(url)) return;
  debugLog_("Opening external URL: {}", url);
  services_.ui.openUrl(url);
}

}  // namespace quorrin
