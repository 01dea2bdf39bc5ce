/*
 * Plays each request against the reply that the test's handler picks, keeping time by sleeping on
 * the runtime's clock. `send` records an attempt only once the request has passed the checks for a
 * stop and for a spent timeout.
 */
#include "testing/fakes/fake_http.h"

#include <algorithm>

namespace quorrin {
namespace {

using Code = TransportError::Code;

// Meant to outlast a request's limits, so that a stalled reply ends as a timeout and its own
// placeholder error is not reached.
constexpr Duration kForever = std::chrono::years(1);

}  // namespace

FakeHttp::Reply FakeHttp::Reply::refused() {
  return TransportError(Code::cannotConnectToHost, "refused", false);
}

FakeHttp::Reply FakeHttp::Reply::stalledConnecting() {
  return {TransportError(Code::unknown, "", false), kForever};
}

FakeHttp::Reply FakeHttp::Reply::stalledAnswering() {
  return {TransportError(Code::unknown, "", true), kForever};
}

FakeHttp::Reply FakeHttp::Reply::dropped() { return TransportError(Code::connectionLost, "dropped", true); }

Task<HttpResponse> FakeHttp::send(HttpRequest request) {
  const TaskContext task = co_await currentTask();
  if (task.stop.stop_requested()) throw TransportError(Code::cancelled, "cancelled", false);
  if (request.timeout <= 0s) throw TransportError(Code::timedOut, "timed out", false);

  attempts.push_back({request, runtime_.now()});
  Reply reply = handler(request);
  const auto* error = std::get_if<TransportError>(&reply.outcome);
  const bool sent = !error || error->requestSent();
  // The connect limit applies only while the request has not been sent. With a timeout of 30 s and
  // a connect limit of 10 s, a stalled connection fails after 10 s and a stalled answer after 30
  // s.
  const Duration connectLimit = sent ? Duration::max() : request.connectTimeout.value_or(Duration::max());
  const Duration limit = std::min(request.timeout, connectLimit);

  try {
    co_await sleepFor(std::min(reply.delay, limit));
  } catch (const Cancelled&) {
    throw TransportError(Code::cancelled, "cancelled", sent);
  }
  // A reply that takes exactly the limit is still in time.
  if (reply.delay > limit) {
    throw TransportError(Code::timedOut, limit == connectLimit ? "connect timed out" : "timed out", sent);
  }
  if (error) throw *error;

  auto& response = std::get<HttpResponse>(reply.outcome);
  if (response.body.size() > request.maxAnswerSize)
    throw TransportError(Code::answerTooLarge, "too large", true);
  co_return std::move(response);
}

}  // namespace quorrin
