#include "sdk/api/failover.h"

#include <algorithm>
#include <array>
#include <stop_token>
#include <utility>

#include "platform/transport_error.h"
#include "sdk/public/build_settings.h"

namespace quorrin {
namespace {

using Code = TransportError::Code;
using Kind = QuorrinApiError::Kind;

constexpr std::array requestNotSentErrorCodes = {
    Code::cannotFindHost,
    Code::dnsLookupFailed,
    Code::cannotConnectToHost,
    Code::notConnectedToInternet,
    Code::roamingOff,
    Code::dataNotAllowed,
    Code::callIsActive,
    Code::secureConnectionFailed,
    Code::certificateHasBadDate,
    Code::certificateUntrusted,
    Code::certificateHasUnknownRoot,
    Code::certificateNotYetValid,
    Code::clientCertificateRejected,
    Code::clientCertificateRequired,
    Code::secureConnectionRequired,
    Code::badUrl,
    Code::unsupportedUrl,
};

constexpr int kTooManyRequests = 429;

/// A gateway that gave up waiting has passed the request on.
bool isGatewayTimeout(std::int64_t status) { return status == 504 || status == 524; }

}  // namespace

bool requestMayHaveReachedServer(const std::exception& error) {
  if (const auto* answer = dynamic_cast<const QuorrinApiError*>(&error)) {
    if (answer->kind() == Kind::httpError) return isGatewayTimeout(answer->number());
    return answer->kind() != Kind::unknown;
  }
  if (const auto* transport = dynamic_cast<const TransportError*>(&error)) {
    return transport->requestSent() && std::ranges::count(requestNotSentErrorCodes, transport->code()) == 0;
  }
  return true;
}

struct FailoverRunner::Run {
  FailoverPolicy policy;
  Operation operation;
  std::stop_token stop;
  HostOrder order;
  std::int64_t attemptsMade = 0;
  std::exception_ptr lastError;
};

/// Writes one of the guarded fields, or ends the run if it has been cancelled. That happens before its
/// successor starts, so checking under the lock keeps it from writing over what that one wrote.
template <class Field, class Value>
void FailoverRunner::remember(const Run& run, Field& field, const Value& value) {
  const std::lock_guard lock(mutex_);
  if (run.stop.stop_requested()) throw Cancelled();
  field = value;
}

Task<Json> FailoverRunner::withFailover(FailoverPolicy policy, Operation operation) {
  const TaskContext task = co_await currentTask();
  Run run{std::move(policy), std::move(operation), task.stop, tryOrder(currentServerIndex())};

  while (const auto index = run.order.next()) {
    if (run.policy.budget.isSpent(runtime_.now())) break;
    remember(run, currentServerIndex_, *index);
    if (auto answer = co_await tryHost(run, *index)) {
      preferredHost_.set(std::string(settings::kApiHosts[*index]));
      co_return std::move(*answer);
    }
  }

  remember(run, currentServerIndex_, 0U);
  if (run.lastError) std::rethrow_exception(run.lastError);
  throw QuorrinApiError::unknown();
}

/// Nothing when the run should go on to the next host.
Task<std::optional<Json>> FailoverRunner::tryHost(Run& run, std::size_t index) {
  const std::string_view host = settings::kApiHosts[index];
  const QuorrinFailoverBudget budget = run.policy.budget;

  for (std::int64_t onHost = 1; !budget.isSpent(runtime_.now()); ++onHost) {
    const Attempt attempt =
        planAttempt(config_, host, budget.remaining(runtime_.now()), run.order.hasRemainingHost());
    try {
      co_return co_await run.operation(attempt, ++run.attemptsMade);
    } catch (const std::exception& error) {
      if (run.stop.stop_requested()) throw Cancelled();
      if (const auto* failed = dynamic_cast<const FailedAnswer*>(&error)) {
        remember(run, lastErrorExtras_, failed->extras());
      }
      if (!mayContinueAfter(error, run.policy)) throw;

      log_("{} failed ({}, attempt {}): {}", run.policy.label, host, onHost, error.what());
      run.lastError = std::current_exception();
      if (isTimeoutError(error)) {
        run.order.noteTimeout(index);
        break;
      }
    }

    if (onHost >= attemptsPerHost(config_)) break;
    const Duration delay = retryDelay(config_, onHost);
    if (budget.isSpent(runtime_.now() + delay)) break;
    co_await sleepFor(delay);
  }
  co_return std::nullopt;
}

bool FailoverRunner::mayContinueAfter(const std::exception& error, const FailoverPolicy& policy) const {
  // A task that the attempt awaited was cancelled on its own, and the attempt with it.
  if (dynamic_cast<const Cancelled*>(&error)) return false;
  const bool maySendAgain = policy.replayAllowed || !requestMayHaveReachedServer(error);
  const auto* answer = dynamic_cast<const QuorrinApiError*>(&error);
  if (!answer) {
    if (!maySendAgain) log_("{}: request may have reached the server, not replayed", policy.label);
    return maySendAgain;
  }

  if (answer->number() == kTooManyRequests) return false;
  if (answer->kind() == Kind::apiError && !(policy.mayRetry && policy.mayRetry(*answer))) return false;
  return maySendAgain;
}

std::size_t FailoverRunner::currentServerIndex() const {
  const std::lock_guard lock(mutex_);
  return currentServerIndex_;
}

std::optional<QuorrinErrorExtras> FailoverRunner::errorExtras(const QuorrinApiError& error) const {
  const std::lock_guard lock(mutex_);
  return lastErrorExtras_ && lastErrorExtras_->belongsTo(error) ? lastErrorExtras_ : std::nullopt;
}

}  // namespace quorrin
