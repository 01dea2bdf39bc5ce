#include "sdk/signals/collect_plan.h"

#include "sdk/public/build_settings.h"

namespace quorrin {

QuorrinCollectPlan::QuorrinCollectPlan(QuorrinCollectManifest manifest)
    : manifest_(std::make_shared<const QuorrinCollectManifest>(std::move(manifest))) {}

bool QuorrinCollectPlan::allows(std::string_view signalId) const { return tier(signalId).has_value(); }

std::optional<Tier> QuorrinCollectPlan::tier(std::string_view signalId) const {
  if (kAlwaysCollectSignalIds.contains(signalId)) return Tier::must;
  if (manifest_ && isInIosCatalogue(signalId)) {
    const auto* const listed = item(signalId);
    return listed ? std::optional(listed->tier) : std::nullopt;
  }
  if (kDefaultOffSignalIds.contains(signalId)) return std::nullopt;
  return defaultTier(signalId);
}

std::optional<std::int64_t> QuorrinCollectPlan::argument(std::string_view signalId,
                                                         std::string_view name) const {
  const auto* const listed = item(signalId);
  if (!listed) return std::nullopt;
  const auto found = listed->args.find(name);
  return found == listed->args.end() ? std::nullopt : std::optional(found->second);
}

std::int64_t QuorrinCollectPlan::version() const { return manifest_ ? manifest_->version : 0; }

std::string_view QuorrinCollectPlan::hash() const {
  return manifest_ ? std::string_view(manifest_->hash) : settings::kDefaultCollectHash;
}

const QuorrinCollectManifest::Item* QuorrinCollectPlan::item(std::string_view signalId) const {
  if (!manifest_) return nullptr;
  const auto found = manifest_->items.find(signalId);
  return found == manifest_->items.end() ? nullptr : &found->second;
}

}  // namespace quorrin
