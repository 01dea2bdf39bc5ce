#pragma once

#include <gmock/gmock.h>

#include "sdk/api/api.h"
#include "sdk/public/build_settings.h"
#include "sdk/support/text.h"
#include "testing/fake_world.h"
#include "tests/sdk/api/errors.h"

namespace quorrin {

/// The API client in a fake world. Puzzles ask for no zero bits, so any nonce solves them.
class ApiTest : public testing::Test, protected FakeWorld {
 protected:
  using Reply = FakeHttp::Reply;

  ApiTest() {
    config.debug = true;
    service.configure({.bits = 0});
  }

  /// Made from `config` on first use.
  QuorrinApi& api() { return api_ ? *api_ : api_.emplace(config, apiServices()); }

  Task<TicketResponse> ticketTask(Duration budget = 15s) {
    return api().createTicket("device-1", "", std::nullopt, runtime.now() + budget);
  }
  TicketResponse createTicket(Duration budget = 15s) { return runtime.run(ticketTask(budget)); }
  std::string ticketError(Duration budget = 15s) {
    return errorOf([&] { createTicket(budget); });
  }

  NativeVerifyResponse verify(const TicketResponse& ticket, IntegrityReporter reporter = silentReporter) {
    return runtime.run(api().nativeVerify(
        {ticket.ticketId, "7", "device-1", "", ticket.ephemeralKey, ticket.integ, reporter}));
  }
  std::string verifyError(const TicketResponse& ticket) {
    return errorOf([&] { verify(ticket); });
  }

  /// The next requests meet these fates, and those after them reach the service. Forgets earlier requests.
  void script(std::vector<Reply> replies) {
    http.attempts.clear();
    host.printed.clear();
    http.handler = [this, replies = std::move(replies)](const HttpRequest& request) {
      const std::size_t index = http.attempts.size() - 1;
      return index < replies.size() ? replies[index] : answeredBy(service)(request);
    };
  }
  void always(const Reply& reply) { script(std::vector(100, reply)); }

  /// The index of each request's host, such as "0034".
  std::string hostsTried() const {
    std::string indexes;
    for (const auto& attempt : http.attempts) {
      const auto isItsHost = [&](std::string_view name) { return contains(attempt.url, name); };
      indexes +=
          std::to_string(std::ranges::find_if(settings::kApiHosts, isItsHost) - settings::kApiHosts.begin());
    }
    return indexes;
  }

  standin::Arrival lastArrival(const char* path) const {
    const auto arrivals = service.arrivals(path);
    return arrivals.at(arrivals.size() - 1);
  }

  bool logged(const std::string& line) const {
    return std::ranges::count(host.printed, "[QuorrinApi] " + line) == 1;
  }

  /// Puts a collect plan in effect that allows `signal` and nothing else optional.
  void allowOnly(const char* signal) {
    manifests.ingest(Json{{"collect", standin::signCollectManifest(manifestAllowing(signal))}},
                     runtime.wallTime());
  }
  static std::string manifestAllowing(const char* signal, int version = 5) {
    const Json item = {{"id", signal}, {"tier", "best"}};
    return Json{
        {"format", 2}, {"platform", "ios"}, {"v", version}, {"hash", "abc"}, {"items", Json::array({item})}}
        .dump();
  }

  QuorrinConfig config{"app-key"};

 private:
  std::optional<QuorrinApi> api_;
};

/// A reporter or a responder that always gives `text`.
inline auto saying(std::string text) {
  return [text](const std::string&, const std::string&) { return std::optional(text); };
}

}  // namespace quorrin
