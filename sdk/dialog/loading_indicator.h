#pragma once

#include <quorrin/config.h>

#include <optional>

#include "platform/host.h"
#include "platform/indicator.h"

namespace quorrin::QuorrinDialogReveal {

/// What the app wants shown while the card is invisible. Nothing for the style "none".
std::optional<Indicator> loadingIndicator(const QuorrinConfig& config, const Host& host);

/// How long the dialog is on screen before its indicator shows.
Duration indicatorDelay(const QuorrinConfig& config);

}  // namespace quorrin::QuorrinDialogReveal
