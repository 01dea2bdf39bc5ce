#include "sdk/dialog/web_view_prewarm.h"

#include <re2/re2.h>

#include <utility>

#include "sdk/support/text.h"

namespace quorrin {
namespace {

constexpr auto kLifetime = 60s;
constexpr std::size_t kMaxHostLength = 253;

bool isValidHost(const std::string& host) {
  return RE2::FullMatch(host, R"([\pL\pM\pN.:-]+)") && characterCount(host) <= kMaxHostLength &&
         !contains(host, "..");
}

std::string warmingPage(const std::optional<std::string>& host) {
  std::string body;
  if (host && isValidHost(*host)) {
    body = "<script>try{fetch('https://" + *host +
           "/',{method:'HEAD',mode:'no-cors',credentials:'omit',cache:'no-store'})"
           ".catch(function(){})}catch(e){}</script>";
  }
  return R"(<!doctype html><html><head><meta charset="utf-8"></head><body>)" + body + "</body></html>";
}

}  // namespace

void QuorrinWebViewPrewarm::warm(std::optional<std::string> host) {
  runtime_.runOnMainThread([this, host = std::move(host)] {
    lastHost_ = host;
    if (webView_) return;
    webView_ = ui_.makeHiddenWebView();
    if (!webView_) return;
    webView_->loadHtml(warmingPage(host), /*baseUrl=*/{});
    releaseWork_ = runtime_.main().postAfter(kLifetime, [this] { release(); });
  });
}

void QuorrinWebViewPrewarm::release() {
  runtime_.runOnMainThread([this] {
    releaseWork_.cancel();
    webView_.reset();
  });
}

}  // namespace quorrin
