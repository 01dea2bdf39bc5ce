#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/signals/catalogue.h"

namespace quorrin {

/// The service's word on which signals to collect, and in which tier.
struct QuorrinCollectManifest {
  struct Item {
    Tier tier = Tier::must;
    std::optional<std::int64_t> budgetMs;
    /// Arguments for the signal's reader, such as "max_items".
    std::map<std::string, std::int64_t, std::less<>> args;
  };

  /// Nothing for text that is not a manifest for this platform. Items that make no sense are skipped.
  static std::optional<QuorrinCollectManifest> parse(std::string_view text);

  std::int64_t version = 0;
  std::int64_t id = 0;
  /// What the service calls this plan.
  std::string hash;
  std::chrono::seconds ttl{};
  std::chrono::milliseconds criticalBudget{};
  /// By signal id.
  std::map<std::string, Item, std::less<>> items;
};

}  // namespace quorrin
