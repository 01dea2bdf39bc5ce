#include <utility>

#include "sdk/api/api.h"
#include "sdk/api/evidence.h"
#include "sdk/public/build_settings.h"

namespace quorrin {
namespace {

constexpr Duration kIntegrityBudget = 2500ms;
constexpr Duration kNativeChallengeBudget = 3s;
/// With this much time left, or less, nothing is sent.
constexpr Duration kTooLateToSend = 50ms;

std::string responderContext(const std::string& ticketId, const std::string& deviceId) {
  Json context = {{"platform", QuorrinConfig::platform},
                  {"ticket", ticketId},
                  {"ver", QuorrinConfig::sdkVersion},
                  {"arch", "x86_64-simulator"}};
  if (!deviceId.empty()) context["device_id"] = deviceId;
  return writeJson(context).value_or("{}");
}

bool isRefusal(const std::exception& error) {
  const auto* answer = dynamic_cast<const QuorrinApiError*>(&error);
  return answer && answer->kind() == QuorrinApiError::Kind::apiError;
}

}  // namespace

Task<> QuorrinApi::submitIntegrity(TicketResponse ticket, IntegrityReporter reporter) {
  if (!ticket.needsIntegrity()) co_return;
  const Instant deadline = services_.runtime.now() + kIntegrityBudget;

  const auto pendingReport = collectIntegrityReport(services_, *ticket.integ, std::move(reporter));
  const auto pendingObjects = collectAttestObjects(services_, *ticket.integ, ticket.ticketId);
  const auto pendingProof = collectDeviceProof(services_, ticket.ticketId);
  auto report = co_await pendingReport;
  const auto objects = co_await pendingObjects;
  const auto proof = co_await pendingProof;
  if (!report) co_return log_("Integrity report unavailable (need_interaction), skipped");
  attachAttestObjects(objects, *report);

  const SealedEndpoint endpoint{"/v1/sdk/integ", ticket.ticketId, *ticket.ephemeralKey};
  const std::function<Json()> integritySubmitBody = [&] {
    Json body = {{"ticket", ticket.ticketId}, {"integ", *report}, {"ts", timestamp()}};
    attachDeviceSignature(proof, body);
    return body;
  };
  if (!makeSealedRequest(endpoint, integritySubmitBody(), {})) {
    co_return log_("Integrity submit: sealing failed, skipped");
  }
  log_("Integrity report (need_interaction) (keys: {})", keyList(*report));
  if (deadline - services_.runtime.now() <= kTooLateToSend) {
    co_return log_("Integrity submit: no time left, skipped");
  }

  const auto answer = co_await runLane(endpoint, integritySubmitBody, deadline);
  if (!answer) co_return log_("Integrity submit failed (ignored)");
  log_("Integrity submit status: {}", JsonView(answer)["data"].text("status").value_or("?"));
}

Task<> QuorrinApi::submitNativeChallenge(TicketResponse ticket, std::string deviceId,
                                         QuorrinNativeChallenge::Responder responder) {
  if (!ticket.nchal || !ticket.canSeal()) co_return;
  const Instant deadline = services_.runtime.now() + kNativeChallengeBudget;

  const auto pendingAnswer = QuorrinNativeChallenge::respond(services_.runtime, *ticket.nchal,
                                                             responderContext(ticket.ticketId, deviceId),
                                                             kNativeChallengeBudget, std::move(responder));
  const auto answer = co_await pendingAnswer;
  if (!answer) co_return;

  const SealedEndpoint endpoint{"/v1/sdk/nchal", ticket.ticketId, *ticket.ephemeralKey, /*quiet=*/true};
  const std::function<Json()> makeBody = [&] {
    return Json{{"ticket", ticket.ticketId}, {"nchal", *answer}};
  };
  co_await runLane(endpoint, makeBody, deadline);
}

/// Posts once to each host until one answers for the service, and gives the answer if that is a yes. No
/// request outlasts `deadline`. A lane runs beside the two requests, so it leaves the runner's memory alone.
Task<std::optional<Json>> QuorrinApi::runLane(const SealedEndpoint& endpoint,
                                              const std::function<Json()>& makeBody, Instant deadline) const {
  const TaskContext task = co_await currentTask();
  HostOrder order = tryOrder(runner_.currentServerIndex());

  while (const auto index = order.next()) {
    const Duration remaining = deadline - services_.runtime.now();
    if (remaining <= kTooLateToSend || task.stop.stop_requested()) break;
    const Attempt attempt =
        planAttempt(config_, settings::kApiHosts[*index], remaining, order.hasRemainingHost());
    auto request = makeSealedRequest(endpoint, makeBody(), attempt);
    if (!request) break;

    Task<Json> exchange = sendSealed(endpoint, std::move(*request));
    try {
      co_return co_await exchange;
    } catch (const std::exception& error) {
      if (isRefusal(error)) break;
      if (isTimeoutError(error)) order.noteTimeout(*index);
    }
  }
  co_return std::nullopt;
}

}  // namespace quorrin
