#pragma once

#include <quorrin/delegate.h>
#include <quorrin/presenter.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "platform/task.h"
#include "sdk/client/client_state.h"
#include "sdk/client/ordered_calls.h"
#include "sdk/client/outcome.h"
#include "sdk/dialog/view_controller.h"

namespace quorrin {

/// Lets one verification run at a time, and keeps one that ends late from opening the gate for another.
class QuorrinFlowGate {
 public:
  using Pass = std::uint64_t;

  bool isTaken() const { return current_ != 0; }
  Pass take() { return current_ = ++seq_; }
  void reset() { current_ = 0; }

  void release(Pass pass) {
    if (current_ == pass) reset();
  }

 private:
  Pass seq_ = 0;
  Pass current_ = 0;
};

/// What stands behind `QuorrinClient`, whose methods it shares and whose promises it keeps. All that is
/// private belongs to the main thread. It must outlive the work that it starts.
class Client {
 public:
  explicit Client(const ClientServices& services);

  void initialize(QuorrinConfig config);
  void setDelegate(std::weak_ptr<QuorrinDelegate> delegate);
  void setServerToken(std::optional<std::string> token);
  std::optional<QuorrinError> getLastError() const { return state_.lastError.get(); }
  void verify(QuorrinPresenter presenter);
  void refresh();
  void dismiss();
  void cancel();

 private:
  class DelegateWrapper;

  enum class Round { first, afterTokenRefresh };

  // client.cpp: the life of a verification.
  void applyConfiguration(const QuorrinConfig& config);
  void warmUp(const QuorrinConfig& config);
  Promise<std::string> readDeviceId();
  void startVerification(const QuorrinPresenter& presenter, Round round);
  void refuseUninitialized();
  void beginVerifyRound(Round round);
  void startVerifyTask(Task<> task);
  void startFlow(Task<Outcome> flow);
  Task<> conclude(Task<Outcome> flow, QuorrinFlowGate::Pass pass);
  void endVerification();

  // delivery.cpp: the app's delegate.
  static void notify(const std::weak_ptr<QuorrinDelegate>& delegate,
                     const std::function<void(QuorrinDelegate&)>& call);
  void deliverSuccess(const std::weak_ptr<QuorrinDelegate>& delegate, const QuorrinResult& result);
  void deliverFailure(const std::weak_ptr<QuorrinDelegate>& delegate, const QuorrinError& error);
  void scheduleExpiry(const QuorrinResult& result);

  // presentation.cpp: the dialog, and what its failures lead to.
  void prepareTheme(const QuorrinConfig& config);
  void presentCaptcha(const Interaction& interaction);
  void dialogDidEnd();
  Task<> handleServerTokenErrorFromPage(QuorrinError error, std::weak_ptr<QuorrinDelegate> openedFor);

  ClientState state_;
  OrderedCalls calls_;
  std::weak_ptr<QuorrinDelegate> delegate_;

  QuorrinFlowGate flowGate_;
  /// Cancels the task that currently works for the client.
  std::stop_source verifyTask_;
  QuorrinPresenter lastPresenter_;
  bool isRefusingUninitialized_ = false;
  /// Set while work of an initialisation is queued and has not begun. The work that clears them may outlive
  /// the client.
  const std::shared_ptr<std::atomic<bool>> isCheckingAttestPlan_ = std::make_shared<std::atomic<bool>>(false);
  const std::shared_ptr<std::atomic<bool>> isReadingDeviceId_ = std::make_shared<std::atomic<bool>>(false);

  /// Both are set for as long as the dialog is up.
  std::shared_ptr<QuorrinViewController> viewController_;
  std::shared_ptr<DelegateWrapper> internalDelegateWrapper_;

  Timer expiryWork_;
};

}  // namespace quorrin
