#pragma once

#include "platform/host.h"
#include "platform/ui.h"
#include "sdk/dialog/reveal_gate.h"
#include "sdk/dialog/setup.h"

namespace quorrin {

/// The dialog as it opens.
DialogLayout initialLayout(const DialogSetup& setup, const Host& host);

/// The gate of a dialog that has just opened.
QuorrinDialogReveal::Gate initialGate(const DialogSetup& setup);

}  // namespace quorrin
