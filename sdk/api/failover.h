#pragma once

#include <quorrin/config.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/runtime.h"
#include "platform/task.h"
#include "sdk/api/answer.h"
#include "sdk/api/attempt.h"
#include "sdk/api/failover_budget.h"
#include "sdk/api/hosts.h"
#include "sdk/support/debug_log.h"

namespace quorrin {

/// False only when `error` proves that the service has not acted on the request.
bool requestMayHaveReachedServer(const std::exception& error);

/// How one kind of request is retried.
struct FailoverPolicy {
  /// Names the request in the log.
  std::string label;
  QuorrinFailoverBudget budget;
  /// Whether another attempt may follow a refusal by the service. Without it, none may.
  bool (*mayRetry)(const QuorrinApiError&) = nullptr;
  /// Whether a request that may have reached the service can be sent again.
  bool replayAllowed = false;
};

/// Takes a request from attempt to attempt and from host to host, and remembers how the last one went.
/// Safe to use from any thread. A run that has been cancelled changes nothing that the next one sees.
class FailoverRunner {
 public:
  /// Sends the request once and gives the answer object. `number` counts the attempts of a run, from 1.
  using Operation = std::function<Task<Json>(const Attempt& attempt, std::int64_t number)>;

  /// `config` must outlive the runner.
  FailoverRunner(const QuorrinConfig& config, Runtime& runtime, PreferredApiHost& preferredHost, DebugLog log)
      : config_(config), runtime_(runtime), preferredHost_(preferredHost), log_(log) {}

  /// Gives the first answer. Throws the error that ended the run, or the last one when the hosts or the
  /// budget ran out; `unknown` when there was no time for any attempt, and `Cancelled` when cancelled.
  Task<Json> withFailover(FailoverPolicy policy, Operation operation);

  /// The host to begin with: the one that answered last, even if it said no.
  std::size_t currentServerIndex() const;
  /// The extras of the last failed answer, if `error` is that answer's.
  std::optional<QuorrinErrorExtras> errorExtras(const QuorrinApiError& error) const;

 private:
  struct Run;

  Task<std::optional<Json>> tryHost(Run& run, std::size_t index);
  bool mayContinueAfter(const std::exception& error, const FailoverPolicy& policy) const;

  template <class Field, class Value>
  void remember(const Run& run, Field& field, const Value& value);

  const QuorrinConfig& config_;
  Runtime& runtime_;
  PreferredApiHost& preferredHost_;
  const DebugLog log_;

  mutable std::mutex mutex_;
  std::size_t currentServerIndex_ = 0;
  std::optional<QuorrinErrorExtras> lastErrorExtras_;
};

}  // namespace quorrin
