#pragma once

#include <string>

#include "sdk/signals/collect_plan.h"
#include "sdk/support/json.h"

namespace quorrin {

/// A sound manifest without items, with `changes` merged into it.
inline std::string manifestText(const Json& changes = Json::object()) {
  Json manifest{{"format", 2}, {"v", 5}, {"platform", "ios"}, {"hash", "plan-5"}, {"items", Json::array()}};
  manifest.merge_patch(changes);
  return manifest.dump();
}

/// The plan of a manifest whose "items" are the JSON text `items`.
inline QuorrinCollectPlan planOf(const std::string& items, const std::string& hash = "plan-5") {
  const auto text = manifestText({{"items", Json::parse(items)}, {"hash", hash}});
  return QuorrinCollectPlan(QuorrinCollectManifest::parse(text).value());
}

}  // namespace quorrin
