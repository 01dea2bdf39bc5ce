#include "sdk/client/client_state.h"

#include "sdk/public/error_codes.h"
#include "sdk/public/native_strings.h"

namespace quorrin {

ClientServices ClientServices::shared() {
  return {ApiServices::shared(), DialogServices::shared(), systemStorage().defaults(),
          QuorrinPowSolver::shared()};
}

QuorrinError ClientState::recordError(const QuorrinError& error, bool willRetry) {
  QuorrinError recorded =
      copyForAttempt(error, QuorrinNativeStrings::sanitize(error.message()), verifyAttempt, willRetry);
  lastError.set(recorded);
  return recorded;
}

}  // namespace quorrin
