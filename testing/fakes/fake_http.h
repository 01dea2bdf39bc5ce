#pragma once

#include <functional>
#include <variant>
#include <vector>

#include "platform/http.h"
#include "platform/runtime.h"

namespace quorrin {

/// A network that a test scripts, and that keeps to the request's time limits on the fake clock.
class FakeHttp final : public Http {
 public:
  struct Reply {
    /// The host refuses the connection.
    static Reply refused();
    /// The connection never opens.
    static Reply stalledConnecting();
    /// The request arrives, and no answer ever comes.
    static Reply stalledAnswering();
    /// The request arrives, and the connection closes.
    static Reply dropped();

    Reply(HttpResponse response, Duration after = 0s) : outcome(std::move(response)), delay(after) {}
    Reply(TransportError error, Duration after = 0s) : outcome(std::move(error)), delay(after) {}

    std::variant<HttpResponse, TransportError> outcome;
    Duration delay;
  };

  struct Attempt : HttpRequest {
    Instant at;
  };

  explicit FakeHttp(Runtime& runtime) : runtime_(runtime) {}

  /// Decides the fate of each request.
  std::function<Reply(const HttpRequest&)> handler = [](const HttpRequest&) { return Reply::refused(); };
  std::vector<Attempt> attempts;

  Task<HttpResponse> send(HttpRequest request) override;

 private:
  Runtime& runtime_;
};

}  // namespace quorrin
