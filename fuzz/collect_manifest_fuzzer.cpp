// A collect manifest that bears the service's signature, from its arrival to the signals that it yields.

#include "fuzz/fuzzer.h"
#include "sdk/support/text.h"
#include "testing/fake_world.h"
#include "testing/service/signing.h"

namespace quorrin {
namespace {

// A fake world with three network interfaces that are up, added before any signals are collected.
struct Device : FakeWorld {
  Device() {
    for (const char* name : {"en0", "en1", "en2"}) {
      facts.values.interfaces->push_back(
          {.name = name, .flags = IfEntry::kUp, .family = IfEntry::Family::link, .mac = "ABCDEF"});
    }
  }

  // Builds a new store over the same saved defaults, so the plan can come only from what was
  // written there and not from memory.
  QuorrinCollectPlan planAfterRestart(Duration later) {
    return QuorrinCollectManifestStore(storage.defaults()).currentPlan(runtime.wallTime() + later);
  }
};

// Whatever the plan allows, the signals must serialise, name the plan's hash and include the
// platform. The battery level must be present exactly when the plan allows it.
void checkSignals(Device& device, const QuorrinCollectPlan& plan) {
  const Json signals = device.runtime.run(device.signals.collect(plan)).signals;
  REQUIRE(writeJson(signals));
  REQUIRE(JsonView(signals)["env"].text("collect_hash") == plan.hash());
  REQUIRE(JsonView(signals)["device"].text("platform"));
  REQUIRE(static_cast<bool>(JsonView(signals)["battery"]["level"]) == plan.allows("battery.level"));
}

}  // namespace

void fuzz(std::string_view input) {
  // It comes as a string in a JSON answer.
  if (!isValidUtf8(input)) return;

  Device device;
  const WallTime now = device.runtime.wallTime();
  // Signed here, so the input gets past the signature check and reaches the manifest's parser.
  const Json data = {{"collect", standin::signCollectManifest(std::string(input))}};
  const auto outcome = device.manifests.ingest(data, now);
  // As the signature is good, being malformed is the one permitted reason for refusal, and a
  // refused manifest must leave nothing in storage.
  if (outcome != QuorrinCollectManifestStore::Outcome::accepted) {
    REQUIRE(outcome == QuorrinCollectManifestStore::Outcome::malformed);
    REQUIRE(device.storage.defaults().values.empty());
    return;
  }

  const QuorrinCollectPlan plan = device.manifests.currentPlan(now);
  checkSignals(device, plan);
  REQUIRE(device.planAfterRestart(5min).hash() == plan.hash());
  // A stored manifest must have lapsed one second after a week, which brings back the default
  // plan. Five minutes on, it still applies.
  REQUIRE(device.planAfterRestart(std::chrono::weeks(1) + 1s).hash() == QuorrinCollectPlan().hash());
}

}  // namespace quorrin
