#pragma once

#include <span>
#include <string_view>

#include "sdk/signals/pass.h"
#include "sdk/support/json.h"

namespace quorrin {

/// One key of the signals dictionary.
struct SignalKey {
  enum Rule {
    /// An unknown value leaves the key out, instead of being null.
    onlyWhenKnown = 1,
    /// So cheap to read that even in the best tier a request takes the value of the moment, if there is one.
    live = 2,
    /// Reads `SignalPass::screen`, which costs a turn of the main queue.
    needsScreen = 4,
  };

  std::string_view section() const { return id.substr(0, id.find('.')); }
  std::string_view name() const { return ownName.empty() ? id.substr(id.find('.') + 1) : ownName; }
  bool has(Rule rule) const { return (rules & rule) != 0; }

  /// The signal by which a plan governs the key: "section.name".
  std::string_view id;
  /// Null when the value is unknown.
  Json (*read)(SignalPass&);
  int rules = 0;
  /// The key's name, where that is not the signal's.
  std::string_view ownName = {};
};

/// Every key that a plan governs.
std::span<const SignalKey> signalKeys();

}  // namespace quorrin
