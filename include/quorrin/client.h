#pragma once

#include <quorrin/config.h>
#include <quorrin/delegate.h>
#include <quorrin/error.h>
#include <quorrin/export.h>
#include <quorrin/presenter.h>

#include <memory>
#include <optional>
#include <string>

namespace quorrin {

/// The SDK's entry point. Configure it once, give it a delegate, and ask it to verify the user.
///
/// Every method may be called from any thread, returns at once and never throws. Calls take effect on
/// the main thread, in the order they were made, so the app must be running its main loop there.
class QUORRIN_API QuorrinClient {
 public:
  /// The one client.
  static QuorrinClient& shared() noexcept;

  QuorrinClient(const QuorrinClient&) = delete;
  QuorrinClient& operator=(const QuorrinClient&) = delete;

  /// Sets or replaces the configuration, forgets the last error and any token given to `setServerToken`,
  /// and starts warming up. A running verification goes on.
  QuorrinClient& initialize(QuorrinConfig config) noexcept;

  /// Sets who hears the answers. The client does not keep the delegate alive: the app does, for as long as
  /// answers may come.
  QuorrinClient& setDelegate(std::weak_ptr<QuorrinDelegate> delegate) noexcept;
  /// A delegate that nobody else holds would be gone before its first answer.
  template <class Delegate>
  QuorrinClient& setDelegate(std::shared_ptr<Delegate>&& delegate) = delete;

  /// Replaces the configuration's server token from the next request on. An empty token is ignored.
  void setServerToken(std::optional<std::string> token) noexcept;

  /// The latest failure, including one that is being retried. A success or a new verification clears it.
  std::optional<QuorrinError> getLastError() const noexcept;

  /// Verifies the user, and answers through the delegate. Ignored while a verification is running or its
  /// dialog is open. One whose page has refused the server token gives way instead, until it has a new
  /// token: then one answer serves both. Before `initialize` it fails with "not_initialized", and on the
  /// main thread does so before it returns.
  void verify(QuorrinPresenter presenter = {}) noexcept;

  /// The same as `verify`.
  void show(QuorrinPresenter presenter = {}) noexcept;

  /// Asks the page in the dialog for a new challenge.
  void refresh() noexcept;

  /// Ends the running verification and closes its dialog. The delegate hears nothing more of it.
  void dismiss() noexcept;

  /// Like `dismiss`, and also stops a proof-of-work search at once.
  void cancel() noexcept;

 private:
  QuorrinClient() = default;
};

}  // namespace quorrin
