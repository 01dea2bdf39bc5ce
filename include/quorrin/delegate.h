#pragma once

#include <quorrin/error.h>
#include <quorrin/export.h>
#include <quorrin/result.h>

#include <string>

namespace quorrin {

/// How the SDK answers the app. Every call comes on the main thread, and may call any method of the
/// client or drop the delegate. An exception that leaves a call is ignored.
///
/// A verification ends in exactly one of success, failure and close, or in none after `cancel` or
/// `dismiss`. It counts as running until that call returns: start the next one afterwards.
///
/// A call may run a main loop of its own, as a modal alert does, but the SDK stands still meanwhile:
/// never wait there for another of its answers.
class QUORRIN_API QuorrinDelegate {
 public:
  virtual ~QuorrinDelegate() = default;

  /// The verification passed.
  virtual void captchaWithDidSucceedWith(const QuorrinResult& result) = 0;
  /// The verification failed for good.
  virtual void captchaWithDidFailWithError(const QuorrinError& error) = 0;

  /// The captcha page is ready for the user.
  virtual void captchaDidReady() {}
  /// The user got it wrong, and the page lets them try again. The dialog stays open.
  virtual void captchaWithDidFailWith(const QuorrinError& /*error*/) {}
  /// The user closed the dialog.
  virtual void captchaDidClose() {}
  /// The pass token of the last success has expired.
  virtual void captchaWithDidExpire(const std::string& /*passToken*/) {}
};

}  // namespace quorrin
