#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/bytes.h"
#include "platform/task.h"
#include "platform/time.h"
#include "platform/transport_error.h"

namespace quorrin {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

/// The value of the first header called `name`, in any letter case.
std::optional<std::string> findHeader(const HttpHeaders& headers, std::string_view name);

struct HttpRequest {
  /// "GET", "HEAD" or "POST". The first two follow redirects; to a POST, a redirect is the answer.
  std::string method = "GET";
  std::string url;
  HttpHeaders headers;
  Bytes body;
  /// For the whole exchange. Zero or less times out at once: it never means "no limit".
  Duration timeout = 60s;
  /// Gives up, with "connect timed out", when nothing of the request has left by then.
  std::optional<Duration> connectTimeout;
  std::size_t maxAnswerSize = 32 << 20;
};

struct HttpResponse {
  int status = 0;
  HttpHeaders headers;
  Bytes body;
};

/// HTTPS, with certificate and host name always checked and connections kept for the next request.
/// Safe to use from any thread.
class Http {
 public:
  virtual ~Http() = default;

  /// Sends `request` at most once and gives the answer, whatever its status. Throws `TransportError`
  /// when there is none; cancelling the task ends the exchange at once with the code `cancelled`.
  virtual Task<HttpResponse> send(HttpRequest request) = 0;
};

Http& systemHttp();

}  // namespace quorrin
