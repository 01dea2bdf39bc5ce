#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "sdk/signals/collect_manifest.h"

namespace quorrin {

/// Which signals are collected, and in which tier. An immutable value that is cheap to copy.
class QuorrinCollectPlan {
 public:
  /// The built-in plan.
  QuorrinCollectPlan() = default;
  explicit QuorrinCollectPlan(QuorrinCollectManifest manifest);

  bool allows(std::string_view signalId) const;
  /// Nothing for a signal that the plan does not allow.
  std::optional<Tier> tier(std::string_view signalId) const;
  std::optional<std::int64_t> argument(std::string_view signalId, std::string_view name) const;

  /// 0 for the built-in plan.
  std::int64_t version() const;
  /// What the service calls this plan. The text lives as long as any copy of the plan.
  std::string_view hash() const;

 private:
  const QuorrinCollectManifest::Item* item(std::string_view signalId) const;

  std::shared_ptr<const QuorrinCollectManifest> manifest_;
};

}  // namespace quorrin
