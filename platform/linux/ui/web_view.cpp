#include "platform/linux/ui/web_view.h"

#include <utility>

#include "platform/linux/ui/load_errors.h"
#include "platform/linux/ui/web_engine.h"

namespace quorrin {
namespace {

using Code = TransportError::Code;

/// When a proxy refuses the tunnel, WebKit shows that answer as the host's page. It alone came without TLS.
bool isProxysRefusal(WebKitWebView* view) {
  WebKitWebResource* const page = webkit_web_view_get_main_resource(view);
  WebKitURIResponse* const answer = page ? webkit_web_resource_get_response(page) : nullptr;
  return answer && webkit_uri_response_get_status_code(answer) >= SOUP_STATUS_MULTIPLE_CHOICES &&
         g_str_has_prefix(webkit_uri_response_get_uri(answer), "https:") &&
         !webkit_web_view_get_tls_info(view, nullptr, nullptr);
}

}  // namespace

LinuxWebView::LinuxWebView() : LinuxWebView(nullptr, {}) {}

LinuxWebView::LinuxWebView(const LinuxWebView* warm, const std::string& messageHandlerName,
                           std::shared_ptr<DialogEvents> events)
    : LinuxWebView(warm ? warm->view() : nullptr, std::move(events)) {
  messages_.emplace(
      view(), messageHandlerName,
      [this](const std::string& body, bool fromMainFrame) {
        events_.send(&DialogEvents::didReceiveMessage, body, fromMainFrame);
      },
      [this](int turn) {
        if (turn == drawnTurn_) frameDrawn();
      });
}

LinuxWebView::LinuxWebView(WebKitWebView* related, std::shared_ptr<DialogEvents> events)
    : widget_(WebEngine::shared().makeView(related)), events_(std::move(events)) {
  connections_.add(view(), "load-changed", [this](WebKitLoadEvent event) { loadChanged(event); });
  // These two say that they have dealt with the failure, or WebKit would load an error page.
  connections_.add(view(), "load-failed", [this](WebKitLoadEvent, const char*, GError* error) {
    loadFailed(loadError(*error));
    return true;
  });
  connections_.add(view(), "load-failed-with-tls-errors",
                   [this](const char* url, GTlsCertificate* certificate, GTlsCertificateFlags faults) {
                     certificateRefused(url, certificate, faults);
                     return true;
                   });
  connections_.add(view(), "web-process-terminated", [this] {
    timeout_.cancel();
    load_ = Load::ended;
    events_.send(&DialogEvents::webContentProcessDidTerminate);
  });
}

LinuxWebView::~LinuxWebView() {
  timeout_.cancel();
  drawnLimit_.cancel();
}

void LinuxWebView::loadHtml(const std::string& html, const std::string& baseUrl) {
  startLoad([=, this] {
    webkit_web_view_load_html(view(), html.c_str(), baseUrl.empty() ? nullptr : baseUrl.c_str());
  });
}

void LinuxWebView::loadUrl(const std::string& url, Duration timeout) {
  startLoad([=, this] { webkit_web_view_load_uri(view(), url.c_str()); });
  timeout_ = systemRuntime().main().postAfter(timeout, [this] { timeOut(); });
}

void LinuxWebView::evaluate(const std::string& script) {
  // The blank page would be gone before the script could matter. And WebKit never answers a script that it
  // is handed before the first load has begun, when the view goes before that load does, but keeps the view
  // for the answer: for good.
  if (!hasBegunLoading_) return;
  webkit_web_view_evaluate_javascript(view(), script.data(), std::ssize(script), nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

void LinuxWebView::whenDrawn(Duration limit, Work drawn) {
  drawnLimit_.cancel();
  drawn_ = std::move(drawn);
  const int turn = ++drawnTurn_;
  drawnLimit_ = systemRuntime().main().postAfter(limit, [this] { frameDrawn(); });
  if (!hasBegunLoading_ || !messages_) return;  // as for `evaluate`
  // A page that is gone, or that never draws, never answers: the limit covers both.
  const std::string script = messages_->drawnScript(turn);
  webkit_web_view_evaluate_javascript(view(), script.data(), std::ssize(script), kPrivateWorld, nullptr,
                                      nullptr, nullptr, nullptr);
}

void LinuxWebView::frameDrawn() {
  drawnLimit_.cancel();
  if (const Work drawn = std::exchange(drawn_, nullptr)) drawn();
}

void LinuxWebView::startLoad(Work load) {
  timeout_.cancel();
  nextLoad_ = std::make_shared<Work>(std::move(load));
  WebEngine::shared().extraTrust().ready().then([weak = std::weak_ptr(nextLoad_)](std::monostate) {
    if (const auto next = weak.lock()) (*next)();
  });
}

void LinuxWebView::loadChanged(WebKitLoadEvent event) {
  if (event == WEBKIT_LOAD_STARTED) {
    load_ = Load::provisional;
    hasBegunLoading_ = true;
  } else if (event == WEBKIT_LOAD_COMMITTED && load_ == Load::provisional) {
    if (isProxysRefusal(view())) {
      return loadFailed(
          {Code::cannotConnectToHost, "The proxy refused the connection", /*requestSent=*/false});
    }
    load_ = Load::committed;
    timeout_.cancel();
  } else if (event == WEBKIT_LOAD_FINISHED && load_ == Load::committed) {
    // WebKit also calls a load finished that has just failed.
    load_ = Load::ended;
    events_.send(&DialogEvents::didFinishNavigation);
  }
}

void LinuxWebView::certificateRefused(const char* url, GTlsCertificate* certificate,
                                      GTlsCertificateFlags faults) {
  if (WebEngine::shared().extraTrust().admit(certificate, url)) {
    webkit_web_view_load_uri(view(), url);
  } else {
    loadFailed(certificateError(faults));
  }
}

void LinuxWebView::loadFailed(const TransportError& error) {
  const Load failed = std::exchange(load_, Load::ended);
  if (error.code() != Code::cancelled) {
    timeout_.cancel();
  } else if (failed == Load::ended) {
    return;  // It timed out, and this is only the echo of stopping it.
  }
  events_.send(&DialogEvents::didFailNavigation, error, failed != Load::committed);
}

void LinuxWebView::timeOut() {
  nextLoad_.reset();
  load_ = Load::ended;
  loadFailed({Code::timedOut, "The request timed out", /*requestSent=*/true});
  webkit_web_view_stop_loading(view());
}

}  // namespace quorrin
