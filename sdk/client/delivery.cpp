#include <algorithm>

#include "sdk/client/client.h"

namespace quorrin {
namespace {

constexpr std::chrono::seconds kLongestExpiry = 24h;

}  // namespace

/// The delegate is held for the call, so the app may let go of it meanwhile.
void Client::notify(const std::weak_ptr<QuorrinDelegate>& delegate,
                    const std::function<void(QuorrinDelegate&)>& call) {
  try {
    if (const auto held = delegate.lock()) call(*held);
  } catch (...) {
    // The app's own trouble must not leave the client half-way through a verification.
  }
}

void Client::deliverSuccess(const std::weak_ptr<QuorrinDelegate>& delegate, const QuorrinResult& result) {
  state_.lastError.set(std::nullopt);
  notify(delegate, [&](QuorrinDelegate& app) { app.captchaWithDidSucceedWith(result); });
  scheduleExpiry(result);
}

void Client::deliverFailure(const std::weak_ptr<QuorrinDelegate>& delegate, const QuorrinError& error) {
  const QuorrinError recorded = state_.recordError(error, /*willRetry=*/false);
  notify(delegate, [&](QuorrinDelegate& app) { app.captchaWithDidFailWithError(recorded); });
}

void Client::scheduleExpiry(const QuorrinResult& result) {
  expiryWork_.cancel();
  if (result.ttl() <= 0 || result.passToken().empty()) return;

  const auto lifetime = std::min(std::chrono::seconds(result.ttl()), kLongestExpiry);
  expiryWork_ = state_.runtime().main().postAfter(lifetime, [this, token = result.passToken()] {
    notify(delegate_, [&](QuorrinDelegate& app) { app.captchaWithDidExpire(token); });
  });
}

}  // namespace quorrin
