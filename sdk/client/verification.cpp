/*
 * Runs one verification from its ticket to an outcome. verifyOnline fetches the device id and a
 * ticket, starts the side submissions, and then either hands over an interaction or solves proofs
 * of work until the service settles on an answer. The steps pass the device id and the ticket on
 * through members, so they must run in this order. run turns what they throw into an error
 * outcome, the offline path or a cancellation.
 */
#include "sdk/client/verification.h"

#include <utility>

#include "sdk/public/offline_policy.h"

namespace quorrin {
namespace {

// The two side submissions may outlive their verification, so they hold what they use.

Task<> submitNativeChallenge(std::shared_ptr<QuorrinApi> api, TicketResponse ticket, std::string deviceId) {
  co_await api->submitNativeChallenge(ticket, deviceId);
}

Task<> submitIntegrity(std::shared_ptr<QuorrinApi> api, TicketResponse ticket) {
  co_await api->submitIntegrity(ticket);
}

}  // namespace

// Static, with the object as a parameter, so that the coroutine's frame owns it and keeps it alive
// across each wait.
Task<Outcome> Verification::run(std::unique_ptr<Verification> self) {
  const TaskContext task = co_await currentTask();
  // Filled in the handler but used after it, since a coroutine cannot await inside a catch block.
  Outage outage;
  try {
    co_return co_await self->verifyOnline();
  } catch (const std::exception& error) {
    // A cancelled request fails like any other, and must not be taken for an outage.
    if (task.stop.stop_requested()) throw Cancelled();
    if (QuorrinOfflinePolicy::classify(error) != QuorrinOfflinePolicy::FailureKind::transient) {
      // The reference cast throws std::bad_cast for other types, so classify must keep the
      // non-transient kinds for QuorrinApiError.
      co_return self->surface(dynamic_cast<const QuorrinApiError&>(error));
    }
    outage = self->outage(error);
  }
  co_return co_await enterOfflineMode(self->client_, outage);
}

Task<Outcome> Verification::verifyOnline() {
  deviceId_ = co_await client_.deviceId;
  co_await checkCancellation();

  client_.log("Creating ticket...");
  ticket_ = co_await createTicket();
  client_.log("Ticket created: {}, needInteraction={}", ticket_.ticketId, ticket_.needInteraction);

  const Promise<> nativeChallengeSubmitted = startSideSubmissions();
  if (ticket_.needInteraction) co_return interaction();
  co_return co_await verifyInvisibly(nativeChallengeSubmitted);
}

Promise<> Verification::startSideSubmissions() {
  Promise<> nativeChallenge = spawn(background(), submitNativeChallenge(api_, ticket_, deviceId_));
  // Nothing waits for the integrity report, so its promise is dropped. The native challenge's
  // promise is returned because the final request must come after it.
  if (ticket_.needsIntegrity()) spawn(background(), submitIntegrity(api_, ticket_));
  return nativeChallenge;
}

Task<Outcome> Verification::verifyInvisibly(Promise<> nativeChallengeSubmitted) {
  if (!ticket_.powChallenge) {
    client_.log("No PoW challenge in ticket response");
    co_return QuorrinError("no_pow", "No PoW challenge");
  }

  client_.log("Solving PoW: bits={}", ticket_.powChallenge->bits);
  const auto nonce = co_await solve(*ticket_.powChallenge);
  if (!nonce) {
    client_.log("PoW computation failed");
    co_return QuorrinError("pow_failed", "PoW computation failed");
  }

  // The proof was solved while this submission was under way, so only the rest of it is waited for
  // here.
  co_await nativeChallengeSubmitted;
  co_await checkCancellation();
  client_.log("Submitting nativeVerify...");
  NativeVerifyResponse answer = co_await nativeVerify(*nonce);
  co_return co_await handleNativeVerifyResponse(std::move(answer));
}

// The challenge is taken by reference and must stay unchanged until this ends, which holds because
// the callers await it at once.
Task<std::optional<std::string>> Verification::solve(const PowChallenge& challenge) {
  auto nonce = co_await client_.services.solver.solve(challenge.prefix, challenge.bits);
  co_await checkCancellation();
  co_return nonce;
}

Task<NativeVerifyResponse> Verification::nativeVerify(std::string nonce) {
  NativeVerifyInput input{ticket_.ticketId, std::move(nonce), deviceId_, client_.fingerprint,
                          ticket_.ephemeralKey};
  // The ticket's "integ" goes out with the first submission only.
  if (!isResubmitting_) input.integ = ticket_.integ;
  auto answer = co_await api_->nativeVerify(std::move(input)).on(background());
  co_await checkCancellation();
  co_return answer;
}

Task<Outcome> Verification::handleNativeVerifyResponse(NativeVerifyResponse answer) {
  // The service decides how many rounds there are, so this must be a loop and not a recursion.
  while (answer.status == "need_new_pow") {
    client_.log("Need new PoW");
    if (!answer.powChallenge) {
      client_.log("No PoW challenge for retry");
      co_return QuorrinError("no_pow_retry", "No PoW challenge for retry");
    }
    const auto nonce = co_await solve(*answer.powChallenge);
    if (!nonce) {
      client_.log("PoW failed during retry");
      co_return QuorrinError("pow_retry_failed", "PoW failed during retry");
    }
    // Set before the call below, which reads it to leave out "integ".
    isResubmitting_ = true;
    // Further rounds use the client's present API object, which may no longer be the one taken at
    // construction.
    api_ = client_.api;
    answer = co_await nativeVerify(*nonce);
  }

  if (answer.status == "pass") {
    // A pass with missing fields still counts: the token and challenge id become empty and the
    // lifetime takes its default.
    co_return QuorrinResult(answer.token.value_or(""), answer.challengeId.value_or(""),
                            answer.ttl.value_or(kDefaultTokenTtl), /*isOffline=*/false,
                            /*isClientOnly=*/false);
  }
  if (answer.status == "need_interaction") {
    client_.log("Need interaction: type={}", answer.verificationType.value_or("unknown"));
    co_return interaction(answer);
  }
  client_.log("Verification failed (server answer): {}", answer.message.value_or("unknown"));
  co_return QuorrinError("verify_failed", answer.message.value_or("Verification failed"));
}

Interaction Verification::interaction(const NativeVerifyResponse& answer) const {
  // When the ticket itself asks for interaction, the answer is an empty default, so the type and
  // sizes are those of an empty answer.
  return {config_, deviceId_, ticket_, answer.verificationType, answer.webviewWidth, answer.webviewHeight};
}

}  // namespace quorrin
