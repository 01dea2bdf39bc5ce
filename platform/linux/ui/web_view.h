#pragma once

#include <webkit2/webkit2.h>

#include <optional>

#include "platform/linux/ui/connections.h"
#include "platform/linux/ui/event_sender.h"
#include "platform/linux/ui/message_channel.h"
#include "platform/linux/ui/widgets.h"
#include "platform/ui.h"

namespace quorrin {

/// A WebKit view, which reports exactly one end for each load of its main frame.
class LinuxWebView final : public WebView {
 public:
  /// A hidden view, which reports to nobody.
  LinuxWebView();
  /// A dialog's view. It joins the web process of `warm`, which may be null.
  LinuxWebView(const LinuxWebView* warm, const std::string& messageHandlerName,
               std::shared_ptr<DialogEvents> events);
  ~LinuxWebView() override;

  GtkWidget* widget() const { return widget_.get(); }

  void loadHtml(const std::string& html, const std::string& baseUrl) override;
  void loadUrl(const std::string& url, Duration timeout) override;
  void evaluate(const std::string& script) override;

  /// Runs `drawn` once WebKit has drawn a frame of what the page holds now, or after `limit` when the page
  /// draws none. It does not run once the view is gone, nor when this is called again before it runs.
  void whenDrawn(Duration limit, Work drawn);

 private:
  LinuxWebView(WebKitWebView* related, std::shared_ptr<DialogEvents> events);

  WebKitWebView* view() const { return WEBKIT_WEB_VIEW(widget_.get()); }

  void startLoad(Work load);
  void loadChanged(WebKitLoadEvent event);
  void certificateRefused(const char* url, GTlsCertificate* certificate, GTlsCertificateFlags faults);
  void loadFailed(const TransportError& error);
  void timeOut();
  void frameDrawn();

  enum class Load { ended, provisional, committed };

  OwnedWidget widget_;
  EventSender events_;
  Load load_ = Load::ended;
  /// Until then the view holds only the blank page that it was made with.
  bool hasBegunLoading_ = false;
  /// Dropping it calls off a load that has not begun yet.
  std::shared_ptr<Work> nextLoad_;
  Timer timeout_;
  std::optional<MessageChannel> messages_;
  Work drawn_;
  /// Of the last call of `whenDrawn`.
  int drawnTurn_ = 0;
  Timer drawnLimit_;
  Connections connections_;
};

}  // namespace quorrin
