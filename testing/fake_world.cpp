/*
 * Turns a fake HTTP request into a call of the service, and its response into a delayed reply. The
 * handler keeps a reference, so the service must outlive it.
 */
#include "testing/fake_world.h"

namespace quorrin {

std::function<FakeHttp::Reply(const HttpRequest&)> answeredBy(standin::Service& service, Duration latency) {
  return [&service, latency](const HttpRequest& request) -> FakeHttp::Reply {
    // Cuts off eight characters unchecked, so the URL must begin with this scheme.
    const std::string address = request.url.substr(std::string_view("https://").size());
    // Without a slash the whole rest is the host and the path is empty.
    const std::size_t pathStart = std::min(address.find('/'), address.size());
    const auto response = service.handle({.host = address.substr(0, pathStart),
                                          .method = request.method,
                                          .path = address.substr(pathStart),
                                          .headers = {request.headers.begin(), request.headers.end()},
                                          .body = request.body});
    const HttpHeaders headers(response.headers.begin(), response.headers.end());
    return {HttpResponse{response.status, headers, response.body}, latency};
  };
}

}  // namespace quorrin
