#include <utility>

#include "sdk/api/api.h"
#include "sdk/api/envelope.h"
#include "sdk/public/configuration.h"

namespace quorrin {
namespace {

/// A body that does not open is read as it is, and then fails as JSON.
Bytes openedBody(HttpResponse response, const std::string& key, const DebugLog& log) {
  if (findHeader(response.headers, "X-Captcha-Enc") == "1") {
    if (auto opened = unsealPayload(response.body, key)) {
      logBody(log, "Response body (decrypted)", *opened);
      return std::move(*opened);
    }
  }
  logBody(log, "Response body", response.body);
  return std::move(response.body);
}

}  // namespace

/// Nothing when the body cannot be written or sealed.
std::optional<HttpRequest> QuorrinApi::makeSealedRequest(const SealedEndpoint& endpoint, const Json& body,
                                                         const Attempt& attempt) const {
  const auto text = writeJson(body);
  auto blob = text ? sealPayload(*text, endpoint.key) : std::nullopt;
  if (!blob) return std::nullopt;

  HttpRequest request = makePost(attempt, endpoint.path, std::move(*blob));
  request.headers.emplace_back("Accept-Language", resolvedLang(config_, services_.host));
  request.headers.emplace_back("X-Captcha-Accept-Enc", "1");
  request.headers.emplace_back("X-Captcha-Cid", endpoint.ticketId);
  if (envelope::hasFlag(request.body, envelope::kCompressed)) {
    request.headers.emplace_back("X-Captcha-Comp", "gzip");
  }
  return request;
}

Task<Json> QuorrinApi::sendSealed(const SealedEndpoint& endpoint, HttpRequest request) const {
  const DebugLog log = endpoint.quiet ? DebugLog(services_.host, false) : log_;
  log("Sealed request: {}", request.url);
  Task<HttpResponse> exchange = services_.http.send(std::move(request));
  HttpResponse response = co_await exchange;

  log("Response code: {}", response.status);
  checkStatus(response);
  try {
    co_return decodeAnswer(openedBody(std::move(response), endpoint.key, log));
  } catch (const FailedAnswer& error) {
    log("API error: code={}, msg={}, error={}", error.number(), error.message(),
        error.errorCode().value_or("nil"));
    throw;
  }
}

}  // namespace quorrin
