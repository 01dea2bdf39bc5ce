#pragma once

#include <quorrin/config.h>
#include <quorrin/delegate.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/queue.h"
#include "platform/ui.h"
#include "sdk/api/signed_bundle.h"

namespace quorrin {

/// What a dialog is to show, and whom it tells.
struct DialogSetup {
  /// With `theme` already resolved to "light" or "dark".
  QuorrinConfig config;
  std::string deviceId;
  std::string fingerprint;
  std::string ticketId;
  std::optional<QuorrinSignedBundle> signedBundle;
  std::optional<std::string> verificationType;
  /// JSON text that saves the local page its first request.
  std::optional<std::string> initInline;
  /// A side that is not positive is unknown.
  Size initialSize;
  bool sizeFromInlineInit = false;
  /// Its calls must not throw.
  std::weak_ptr<QuorrinDelegate> delegate;
  /// Runs once when the dialog ends: right after the delegate has heard how, or inside `dismissFromHost`.
  Work onDismiss;
};

}  // namespace quorrin
