#include "sdk/client/bypass_server.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "sdk/api/user_agent.h"
#include "sdk/support/json.h"
#include "sdk/support/text.h"
#include "sdk/support/url.h"

namespace quorrin {
namespace {

using QuorrinOfflinePolicy::BypassFailure;

constexpr Duration kShortestRequest = 1ms;
constexpr Duration kLongestRequest = 10s;

struct BypassChallenge {
  std::string token;
  std::string prefix;
  std::int64_t bits;
};

/// The "data" of an answer that reports success.
std::optional<Json> dataOf(const HttpResponse& response) {
  const auto body = parseJson(response.body);
  const JsonView answer(body);
  return answer.integer("code") == 0 ? answer.object("data").copy() : std::nullopt;
}

/// The service is up, so what sent the client here was no outage. A body that is not text says nothing.
bool saysServiceOnline(const HttpResponse& response) {
  return response.status == 503 || (isValidUtf8(response.body) && contains(response.body, "service_online"));
}

std::optional<BypassChallenge> readChallenge(JsonView data) {
  const auto token = data.text("token");
  const auto prefix = data["challenge"].text("prefix");
  const auto bits = data["challenge"].integer("bits");
  if (!token || !prefix || !bits) return std::nullopt;
  return BypassChallenge{*token, *prefix, *bits};
}

std::optional<BypassPass> readPass(JsonView data) {
  const auto passToken = data.text("pass_token");
  const auto challengeId = data.text("challenge_id");
  if (!passToken || !challengeId) return std::nullopt;
  return BypassPass{*passToken, *challengeId};
}

/// Posts `body` with the app's key added. Nothing when no answer came.
Task<std::optional<HttpResponse>> post(const ClientState& client, std::string url, Json body,
                                       QuorrinFailoverBudget budget) {
  const ApiServices& services = client.services.api;
  body["app_key"] = client.config->appKey();

  std::optional<HttpResponse> response;
  std::string failure = JsonError().what();
  try {
    if (auto text = writeJson(body)) {
      HttpRequest request{
          .method = "POST",
          .url = std::move(url),
          .headers = {{"Content-Type", "application/json"}, {"User-Agent", userAgent(services.host)}},
          .body = std::move(*text),
          .timeout = std::clamp(budget.remaining(services.runtime.now()), kShortestRequest, kLongestRequest)};
      response = co_await services.http.send(std::move(request));
    }
  } catch (const TransportError& error) {
    failure = error.what();
  }

  co_await checkCancellation();
  if (!response) client.log("Bypass worker error: {}", failure);
  co_return response;
}

}  // namespace

Task<BypassAttempt> tryBypassServer(const ClientState& client, std::string server,
                                    QuorrinFailoverBudget budget) {
  client.log("Trying bypass worker: {}", server);
  if (!isValidUrl(server)) co_return BypassFailure::rejected;

  const auto offer = co_await post(client, server + "/api/challenge", Json::object(), budget);
  if (!offer) co_return BypassFailure::unreachable;
  if (saysServiceOnline(*offer)) {
    client.log("Bypass says main API online (HTTP {})", offer->status);
    co_return BypassFailure::serviceOnline;
  }

  // This server can be reached, so from here on every failure is a refusal.
  const auto challenge = readChallenge(dataOf(*offer));
  if (!challenge) {
    client.log("Bypass worker returned invalid challenge response");
    co_return BypassFailure::rejected;
  }

  client.log("Got bypass challenge, solving PoW: bits={}", challenge->bits);
  const auto nonce = co_await client.services.solver.solve(challenge->prefix, challenge->bits);
  co_await checkCancellation();
  if (!nonce) {
    client.log("Bypass PoW failed");
    co_return BypassFailure::rejected;
  }
  client.log("Bypass PoW solved: {}", *nonce);

  const Json solution{{"token", challenge->token}, {"nonce", *nonce}};
  const auto verdict = co_await post(client, server + "/api/verify", solution, budget);
  if (!verdict) co_return BypassFailure::rejected;
  const auto pass = readPass(dataOf(*verdict));
  if (!pass) {
    client.log("Bypass worker verification failed");
    co_return BypassFailure::rejected;
  }
  client.log("Bypass verification successful");
  co_return *pass;
}

}  // namespace quorrin
