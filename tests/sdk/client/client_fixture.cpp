#include "tests/sdk/client/client_fixture.h"

#include <algorithm>

#include "sdk/support/text.h"

namespace quorrin {

void RecordingDelegate::captchaWithDidSucceedWith(const QuorrinResult& passed) {
  result = passed;
  hear("success", true);
}

void RecordingDelegate::captchaWithDidFailWithError(const QuorrinError& failed) {
  error = failed;
  hear("failure " + failed.code(), true);
}

void RecordingDelegate::captchaWithDidFailWith(const QuorrinError& failed) {
  error = failed;
  hear("retryable " + failed.code(), false);
}

void RecordingDelegate::captchaWithDidExpire(const std::string& passToken) {
  expiredToken = passToken;
  hear("expired", false);
}

void RecordingDelegate::hear(std::string call, bool isFinal) {
  EXPECT_TRUE(runtime_.isMainThread()) << call;
  calls.push_back(std::move(call));
  endings += isFinal;
  inside(isFinal);
}

ClientWorld::ClientWorld()
    : client({.api = apiServices(),
              .dialog = {runtime, ui, host, bundleStore, prewarm, identity, touches, preferredHost},
              .defaults = storage.defaults(),
              .solver = solver}) {
  config.debug = true;
  config.prewarm = false;
  config.useLocalHtml = false;
  client.setDelegate(app);

  http.handler = [this, reachService = http.handler](const HttpRequest& request) {
    for (const auto& [part, reply] : faults) {
      if (contains(request.url, part)) return reply;
    }
    return reachService(request);
  };
}

void ClientWorld::verify(const QuorrinPresenter& presenter) {
  client.initialize(config);
  client.verify(presenter);
  runUntilAnsweredOrShown();
}

void ClientWorld::runUntilAnsweredOrShown() {
  const int endings = app->endings;
  while (app->endings == endings && !ui.hasOpenDialog())
    ASSERT_TRUE(runtime.step(2min)) << "No answer will come";
}

void ClientWorld::refuseTickets(const std::string& code, int times, int status, const Json& more) {
  Json body{{"code", status}, {"error", code}, {"msg", "Refused"}};
  body.update(more);
  service.respondWith(kTicketPath, {.status = status, .body = body.dump()}, times);
}

std::vector<Json> ClientWorld::sent(const char* path, const char* member) const {
  std::vector<Json> values;
  for (const auto& arrival : service.arrivals(path)) values.push_back(arrival.body.value(member, Json()));
  return values;
}

bool ClientWorld::logged(const std::string& text) const {
  return std::ranges::count(host.printed, "[Quorrin] " + text) > 0;
}

}  // namespace quorrin
