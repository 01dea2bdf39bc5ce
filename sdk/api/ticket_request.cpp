#include <fmt/core.h>

#include <utility>

#include "sdk/api/api.h"
#include "sdk/api/init_seal.h"
#include "sdk/public/configuration.h"
#include "sdk/public/offline_policy.h"
#include "sdk/signals/client_signals.h"
#include "sdk/support/text.h"

namespace quorrin {
namespace {

constexpr std::string_view kTicketPath = "/v1/ticket/create";
constexpr Duration kRegistrationLimit = 500ms;

Json ticketCapabilities() {
  Json caps = Json::array({"integ@1"});
  for (auto& capability : QuorrinNativeChallenge::capabilities()) caps.push_back(std::move(capability));
  caps.push_back("init_inline@1");
  return caps;
}

/// A failure of the seal is reported like the service's refusal of it.
QuorrinApiError asApiError(const QuorrinInitCryptoError& error) {
  return QuorrinApiError::apiError(-1, error.what(), error.what());
}

QuorrinInitSealResult sealForService(ByteView text) {
  try {
    return sealInitPayload(text, QuorrinServerKey::publicKeyBytes(), QuorrinServerKey::kId);
  } catch (const QuorrinInitCryptoError& error) {
    throw asApiError(error);
  }
}

bool isSealed(const HttpHeaders& headers) {
  return findHeader(headers, "X-Captcha-Enc") == "1" ||
         lowercased(findHeader(headers, "Content-Type").value_or("")).starts_with("application/octet-stream");
}

}  // namespace

Task<TicketResponse> QuorrinApi::createTicket(std::string deviceId, std::string fingerprint,
                                              std::optional<std::string> serverToken, Instant deadline) {
  Json signals = co_await collectSignals();
  Json body = ticketRequestBody(deviceId, fingerprint, std::move(signals), serverToken);
  const auto registration = co_await services_.identity.registration(config_.appKey(), kRegistrationLimit);
  if (registration) body["device"] = registration->payload;

  const Json answer = co_await postBootstrap(body, deadline);
  TicketResponse ticket = TicketResponse::fromAnswer(answer);
  ingestManifest(JsonView(answer)["data"]);

  if (registration && !ticket.ticketId.empty()) {
    auto nonce =
        QuorrinDeviceWire::deviceNonce(ticket.integ, ticket.device ? ticket.device->dn : std::nullopt);
    services_.identity.bindTicket(ticket.ticketId, registration->tag, std::move(nonce), ticket.device,
                                  config_.appKey());
  }
  co_return ticket;
}

Json QuorrinApi::ticketRequestBody(const std::string& deviceId, const std::string& fingerprint, Json signals,
                                   const std::optional<std::string>& serverToken) const {
  const std::string bundleId = services_.host.app().id;
  Json body = {{"app_key", config_.appKey()},
               {"action", config_.action},
               {"platform", QuorrinConfig::platform},
               {"sdk_version", QuorrinConfig::sdkVersionTag},
               {"device_id", deviceId},
               {"fp", fingerprint},
               {"pkg", bundleId},
               {"bundle_id", bundleId},
               {"caps", ticketCapabilities()},
               {"lang", resolvedLang(config_, services_.host)},
               {"signals", std::move(signals)},
               {"ts", timestamp()}};
  if (config_.account) body["account"] = *config_.account;
  if (config_.forceType) body["force_type"] = *config_.forceType;
  if (config_.forceDifficulty) body["force_difficulty"] = *config_.forceDifficulty;
  if (serverToken && !serverToken->empty()) body["server_token"] = *serverToken;
  return body;
}

Task<Json> QuorrinApi::postBootstrap(const Json& body, Instant deadline) {
  const auto text = writeJson(body);

  const FailoverPolicy policy{.label = fmt::format("Bootstrap request ({})", kTicketPath),
                              .budget = {deadline},
                              .mayRetry = QuorrinOfflinePolicy::mayTryNextServer,
                              .replayAllowed = true};
  // A body that cannot be written is a request that cannot be formed: each attempt fails, unsent, and the
  // runner decides what follows, as it does for any other attempt.
  const auto send = [&](const Attempt& attempt, std::int64_t number) {
    if (!text) throw QuorrinApiError::invalidResponse();
    return sendBootstrap(*text, attempt, number);
  };
  co_return co_await runner_.withFailover(policy, send);
}

Task<Json> QuorrinApi::sendBootstrap(const std::string& text, const Attempt& attempt,
                                     std::int64_t number) const {
  QuorrinInitSealResult sealed = sealForService(text);
  HttpRequest request = makePost(attempt, kTicketPath, std::move(sealed.blob));
  request.headers.emplace_back("X-Captcha-Eph-Pub", fmt::format("kid:{}|{}", sealed.kid, sealed.ephPubB64));
  if (number > 1) request.headers.emplace_back("X-Quorrin-Attempt", std::to_string(number));
  if (!config_.appKey().empty()) request.headers.emplace_back("X-App-Key", config_.appKey());

  log_("Bootstrap request: {}", request.url);
  Task<HttpResponse> exchange = services_.http.send(std::move(request));
  HttpResponse response = co_await exchange;
  checkStatus(response);
  co_return decodeAnswer(openBootstrapAnswer(std::move(response), sealed.bootstrapKey));
}

Bytes QuorrinApi::openBootstrapAnswer(HttpResponse response, const QuorrinBootstrapKey& key) const {
  if (!isSealed(response.headers)) {
    logBody(log_, "Bootstrap response (plaintext)", response.body);
    return std::move(response.body);
  }
  try {
    Bytes opened = openInitPayload(response.body, key);
    logBody(log_, "Bootstrap response (decrypted)", opened);
    return opened;
  } catch (const QuorrinInitCryptoError& error) {
    log_("Bootstrap response decrypt failed: {}", error.what());
    throw asApiError(error);
  }
}

void QuorrinApi::ingestManifest(JsonView data) const {
  const auto outcome = services_.manifests.ingest(data, services_.runtime.wallTime());
  if (outcome == QuorrinCollectManifestStore::Outcome::absent) return;

  const QuorrinCollectPlan plan = services_.currentPlan();
  if (plan.allows("app.attest")) services_.appAttest.prewarm();

  const std::string line = fmt::format("collect manifest: {}; in effect v={} hash={}", outcomeName(outcome),
                                       plan.version(), plan.hash());
  log_("{}", line);
  if (services_.signals.timingEnabled()) services_.host.systemLog("[Quorrin] " + line);
}

}  // namespace quorrin
