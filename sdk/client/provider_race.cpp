/*
 * Runs the app's callback on the background queue and gives its answer, or nothing if the deadline
 * comes first.
 */
#include "sdk/client/provider_race.h"

#include <utility>

#include "sdk/support/deadline.h"

namespace quorrin {

Promise<std::optional<std::string>> callProvider(Runtime& runtime, const QuorrinTokenProvider& provider,
                                                 Duration timeout) {
  const Promise<std::optional<std::string>> answer;
  // The provider is captured by value, since the job may start after the caller's reference is
  // gone.
  runtime.background().post([provider, answer] {
    try {
      provider([answer](std::optional<std::string> token) {
        answer.resolve(token == "" ? std::nullopt : std::move(token));
      });
    } catch (...) {
      answer.resolve();
    }
  });
  return withDeadline(runtime, timeout, answer);
}

}  // namespace quorrin
