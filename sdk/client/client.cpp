#include "sdk/client/client.h"

#include <utility>

#include "sdk/client/device_id.h"
#include "sdk/client/verification.h"
#include "sdk/dialog/web_view_prewarm.h"
#include "sdk/public/build_settings.h"
#include "sdk/public/native_strings.h"
#include "sdk/signals/client_signals.h"

namespace quorrin {

Client::Client(const ClientServices& services) : state_{services}, calls_(state_.runtime()) {
  services.api.signals.prewarm();
}

void Client::initialize(QuorrinConfig config) {
  calls_.run([this, config = std::move(config)] { applyConfiguration(config); });
}

void Client::setDelegate(std::weak_ptr<QuorrinDelegate> delegate) {
  calls_.run([this, delegate = std::move(delegate)] { delegate_ = delegate; });
}

void Client::setServerToken(std::optional<std::string> token) {
  if (!token || token->empty()) return;
  calls_.run([this, token = std::move(*token)] { state_.tokens.set(token); });
}

/// A verification that cannot start for want of memory, wherever the call came from, ends the app rather
/// than leave it waiting for an answer.
void Client::verify(QuorrinPresenter presenter) {
  calls_.run(
      [this, presenter = std::move(presenter)]() noexcept { startVerification(presenter, Round::first); });
}

void Client::refresh() {
  calls_.run([this] {
    if (viewController_) viewController_->refresh();
  });
}

void Client::dismiss() {
  calls_.run([this] { endVerification(); });
}

void Client::cancel() {
  calls_.run([this] {
    endVerification();
    state_.services.solver.cancel();
  });
}

void Client::applyConfiguration(const QuorrinConfig& config) {
  expiryWork_.cancel();
  // The three that go together are made before any is kept, so that an initialisation that runs out of
  // memory leaves the client as it was.
  std::optional<QuorrinConfig> copy = config;
  auto api = std::make_shared<QuorrinApi>(config, state_.services.api);
  Promise<std::string> deviceId = readDeviceId();
  state_.config = std::move(copy);
  state_.api = std::move(api);
  state_.deviceId = std::move(deviceId);

  state_.tokens.refreshed.reset();
  state_.tokens.lastSpent.reset();
  state_.lastError.set(std::nullopt);
  state_.verifyAttempt = 0;

  if (config.prewarm) {
    state_.api->preconnect();
    state_.services.dialog.prewarm.warm(std::string(settings::kApiHosts.front()));
  }
  warmUp(config);
  prepareTheme(config);
  state_.log("Initialized");
}

// Each of these may read the disk or the keychain, so it runs off the main thread; and a burst of
// initialisations shares what is queued and has not begun: work that could not be queued is not shared.

void Client::warmUp(const QuorrinConfig& config) {
  const ApiServices& services = state_.services.api;
  services.signals.prewarm();
  services.identity.prewarm(config.appKey());

  if (isCheckingAttestPlan_->exchange(true)) return;
  try {
    services.runtime.background().post([isChecking = isCheckingAttestPlan_, services] {
      *isChecking = false;
      if (services.manifests.currentPlan(services.runtime.wallTime()).allows("app.attest")) {
        services.appAttest.prewarm();
      }
    });
  } catch (...) {
    *isCheckingAttestPlan_ = false;
    throw;
  }
}

Promise<std::string> Client::readDeviceId() {
  if (isReadingDeviceId_->exchange(true)) return state_.deviceId;
  // On a serial queue, so that two initialisations cannot make two ids.
  Runtime& runtime = state_.runtime();
  try {
    return runOn(runtime.serialQueue("io.quorrin.sdk.client"),
                 [isReading = isReadingDeviceId_, &runtime, &defaults = state_.services.defaults] {
                   *isReading = false;
                   return legacyDeviceId(defaults, runtime.wallTime());
                 });
  } catch (...) {
    *isReadingDeviceId_ = false;
    throw;
  }
}

void Client::startVerification(const QuorrinPresenter& presenter, Round round) {
  expiryWork_.cancel();
  if (!state_.config) return refuseUninitialized();
  if (viewController_) {
    return state_.log("verify() ignored — captcha UI already shown (double-trigger guard)");
  }
  if (flowGate_.isTaken()) {
    return state_.log("verify() ignored — a verification is already running (double-trigger guard)");
  }

  beginVerifyRound(round);
  lastPresenter_ = presenter;
  startFlow(Verification::run(std::make_unique<Verification>(state_)));
}

void Client::refuseUninitialized() {
  // An app that answers every failure with another `verify` must not recurse for ever.
  if (std::exchange(isRefusingUninitialized_, true)) return;
  deliverFailure(delegate_, QuorrinError("not_initialized", "SDK not initialized"));
  isRefusingUninitialized_ = false;
}

void Client::beginVerifyRound(Round round) {
  ServerTokens& tokens = state_.tokens;
  if (round == Round::first) {
    tokens.refreshCount = 0;
    state_.verifyAttempt = 0;
  }
  ++state_.verifyAttempt;
  state_.lastError.set(std::nullopt);
  tokens.current = tokens.refreshed ? tokens.refreshed : state_.config->serverToken;
}

void Client::startVerifyTask(Task<> task) {
  std::exchange(verifyTask_, {}).request_stop();
  spawn(state_.runtime().main(), std::move(task), verifyTask_.get_token());
}

void Client::startFlow(Task<Outcome> flow) { startVerifyTask(conclude(std::move(flow), flowGate_.take())); }

Task<> Client::conclude(Task<Outcome> flow, QuorrinFlowGate::Pass pass) {
  const TaskContext task = co_await currentTask();
  try {
    Outcome outcome = co_await flow;
    co_await checkCancellation();

    if (const auto* result = std::get_if<QuorrinResult>(&outcome)) {
      deliverSuccess(delegate_, *result);
    } else if (const auto* error = std::get_if<QuorrinError>(&outcome)) {
      deliverFailure(delegate_, *error);
    } else {
      presentCaptcha(std::get<Interaction>(outcome));
    }
  } catch (const std::exception& error) {
    if (task.stop.stop_requested()) {
      state_.log("Verification cancelled");
    } else {
      // Nothing is known to get here, but the app must have its answer.
      deliverFailure(delegate_, QuorrinError("exception", QuorrinNativeStrings::userMessage(error)));
    }
  }
  flowGate_.release(pass);
}

void Client::endVerification() {
  verifyTask_.request_stop();
  flowGate_.reset();
  internalDelegateWrapper_.reset();
  if (const auto dialog = std::exchange(viewController_, nullptr)) dialog->dismissFromHost();
}

}  // namespace quorrin
