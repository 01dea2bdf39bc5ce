#include <utility>

#include "sdk/api/api.h"
#include "sdk/api/evidence.h"

namespace quorrin {
namespace {

constexpr Duration kVerifyBudget = 15s;

}  // namespace

Task<NativeVerifyResponse> QuorrinApi::nativeVerify(NativeVerifyInput input) {
  const SealedEndpoint endpoint{"/v1/sdk/native-verify", input.ticket, input.ephemeralKey.value_or("")};
  if (endpoint.key.empty()) {
    throw QuorrinApiError::apiError(-1, "nativeVerify requires a non-empty ephemeral_key from ticket/create",
                                    "missing_ephemeral_key");
  }

  Json signals = co_await collectSignals();
  Json body = {{"ticket", input.ticket},
               {"nonce", input.nonce},
               {"device_id", input.deviceId},
               {"fp", input.fingerprint},
               {"signals", std::move(signals)}};
  co_await attachIntegrity(input, body);

  const auto signature = co_await collectDeviceProof(services_, input.ticket);
  if (!signature) log_("Device proof unavailable, omitted");
  attachDeviceSignature(signature, body);

  const FailoverPolicy policy{.label = "Sealed request", .budget = {services_.runtime.now() + kVerifyBudget}};
  const auto send = [&](const Attempt& attempt, std::int64_t) {
    return nativeVerifyAttempt(endpoint, body, attempt);
  };
  const Json answer = co_await runner_.withFailover(policy, send);
  co_return NativeVerifyResponse::fromAnswer(answer);
}

Task<> QuorrinApi::attachIntegrity(const NativeVerifyInput& input, Json& body) const {
  if (!input.integ) co_return;
  const auto pendingReport = collectIntegrityReport(services_, *input.integ, input.reporter);
  const auto pendingObjects = collectAttestObjects(services_, *input.integ, input.nonce);
  const auto report = co_await pendingReport;
  const auto objects = co_await pendingObjects;

  Json merged = report.value_or(Json::object());
  attachAttestObjects(objects, merged);
  if (merged.empty()) {
    log_("Integrity report unavailable, omitted");
  } else {
    log_("Integrity report attached (keys: {})", keyList(merged));
    body["integ"] = std::move(merged);
  }
}

Task<Json> QuorrinApi::nativeVerifyAttempt(const SealedEndpoint& endpoint, Json& body,
                                           const Attempt& attempt) const {
  body["ts"] = timestamp();
  auto request = makeSealedRequest(endpoint, body, attempt);
  if (!request) {
    throw QuorrinApiError::apiError(-1, "Failed to seal verify payload (native crypto unavailable)",
                                    "encrypt_failed");
  }
  return sendSealed(endpoint, std::move(*request));
}

}  // namespace quorrin
