#include "sdk/dialog/layout.h"

#include "sdk/dialog/loading_indicator.h"
#include "sdk/support/word_set.h"

namespace quorrin {
namespace {

constexpr Size kDefaultCardSize{340, 380};
constexpr Color kMask{0, 0, 0, 0.5};
constexpr Color kLightCard{1, 1, 1};
constexpr Color kDarkCard{30 / 255.0, 41 / 255.0, 59 / 255.0};

/// The challenges whose size the service knows before their page has loaded.
constexpr WordSet kKnownVerificationTypes{"pow",       "none",          "checkbox",     "slider",
                                          "click",     "click_shape",   "rotate",       "trajectory",
                                          "tictactoe", "gomoku_single", "gomoku_battle"};

Size initialCardSize(const DialogSetup& setup) {
  const Size given = setup.initialSize;
  return {given.width > 0 ? given.width : kDefaultCardSize.width,
          given.height > 0 ? given.height : kDefaultCardSize.height};
}

}  // namespace

DialogLayout initialLayout(const DialogSetup& setup, const Host& host) {
  const QuorrinConfig& config = setup.config;
  const bool dark = config.theme == "dark";
  return {.dark = dark,
          .maskColor = kMask,
          .cardColor = dark ? kDarkCard : kLightCard,
          .cardSize = initialCardSize(setup),
          .cornerRadius = config.cornerRadius >= 0 ? config.cornerRadius : 0,
          .shadow = {.color = {0, 0, 0, dark ? 0.4 : 0.1}, .offsetY = 4, .radius = 3},
          .indicator = QuorrinDialogReveal::loadingIndicator(config, host),
          .messageHandlerName = "quorrin"};
}

QuorrinDialogReveal::Gate initialGate(const DialogSetup& setup) {
  const bool sizeGiven = setup.initialSize.width > 0 && setup.initialSize.height > 0;
  const bool typeKnown = kKnownVerificationTypes.contains(setup.verificationType.value_or(""));
  return {.sizeFinal = sizeGiven && (setup.sizeFromInlineInit || typeKnown), .card = initialCardSize(setup)};
}

}  // namespace quorrin
