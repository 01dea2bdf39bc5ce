#pragma once

#include <cmath>
#include <optional>

#include "platform/ui.h"

namespace quorrin::QuorrinDialogReveal {

/// Keeps the card invisible until its page has loaded and fits it, so that the user never sees it jump.
struct Gate {
  /// The size that the dialog opened with needs no word from the page.
  bool sizeFinal = false;
  Size card;
  /// What the page last said that it measures.
  std::optional<Size> layout;
  /// A navigation has finished.
  bool pageShown = false;
  /// The page has confirmed or set the card's size.
  bool sized = false;
  bool revealed = false;

  /// True once: when the card may be shown.
  bool tryReveal() {
    if (revealed || !pageShown || !(sizeFinal || sized) || !layoutFitsCard()) return false;
    revealed = true;
    return true;
  }

  bool layoutFitsCard() const {
    constexpr double kTolerance = 1;
    return layout && std::abs(layout->width - card.width) <= kTolerance &&
           std::abs(layout->height - card.height) <= kTolerance;
  }
};

}  // namespace quorrin::QuorrinDialogReveal
