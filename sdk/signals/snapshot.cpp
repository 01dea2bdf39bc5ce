#include "sdk/signals/snapshot.h"

#include <algorithm>

#include "sdk/device/native_challenge.h"

namespace quorrin {
namespace {

/// One source that fails must not cost the request, nor any other signal.
Json tryRead(const SignalKey& key, SignalPass& pass) {
  try {
    return key.read(pass);
  } catch (...) {
    return {};
  }
}

/// Nothing for a signal that was not collected.
std::optional<Json> collectedValue(const SignalKey& key, const QuorrinCollectPlan& plan, SignalPass& pass,
                                   const QuorrinSignalSnapshot* best) {
  const auto tier = plan.tier(key.id);
  if (tier == Tier::must) return tryRead(key, pass);
  if (!tier || !best || !best->values.contains(&key)) return std::nullopt;

  if (key.has(SignalKey::live)) {
    if (Json value = tryRead(key, pass); !value.is_null()) return value;
  }
  return best->values.at(&key);
}

/// Done for each request, because the list may have been read under a plan with another limit.
void limitNics(Json& net, const QuorrinCollectPlan& plan) {
  const auto maxItems = plan.argument("net.nics", "max_items");
  const auto nics = net.find("nics");
  if (!maxItems || nics == net.end()) return;
  const auto limit = static_cast<std::size_t>(std::max<std::int64_t>(*maxItems, 1));
  while (nics->size() > limit) nics->erase(limit);
}

}  // namespace

bool QuorrinSignalSnapshot::needsScreen(const QuorrinCollectPlan& plan) {
  return std::ranges::any_of(signalKeys(), [&](const SignalKey& key) {
    return key.has(SignalKey::needsScreen) && plan.tier(key.id) == Tier::best;
  });
}

QuorrinSignalSnapshot QuorrinSignalSnapshot::take(const QuorrinCollectPlan& plan, SignalPass& pass) {
  QuorrinSignalSnapshot snapshot{.plan = plan};
  for (const SignalKey& key : signalKeys()) {
    if (plan.tier(key.id) == Tier::best) snapshot.values[&key] = tryRead(key, pass);
  }
  return snapshot;
}

Json signalsDictionary(const QuorrinCollectPlan& plan, SignalPass& pass, const QuorrinSignalSnapshot* best) {
  Json signals{{"v", 1}, {"src", "native"}};
  for (const char* section : {"device", "screen", "env", "net", "battery", "app"}) {
    signals[section] = Json::object();
  }

  Json& env = signals["env"];
  env["collect_v"] = plan.version();
  env["collect_hash"] = plan.hash();
  env.update(QuorrinNativeChallenge::nativeLibraryInfo());

  for (const SignalKey& key : signalKeys()) {
    auto value = collectedValue(key, plan, pass, best);
    if (!value || (value->is_null() && key.has(SignalKey::onlyWhenKnown))) continue;
    signals[key.section()][key.name()] = std::move(*value);
  }
  limitNics(signals["net"], plan);
  if (const auto traits = pass.probes.hostTraits.cached()) {
    traits->addTraits(signals["device"], env, pass.facts);
  }
  return signals;
}

}  // namespace quorrin
