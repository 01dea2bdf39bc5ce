// A collect manifest that bears the service's signature, from its arrival to the signals that it yields.

#include "fuzz/fuzzer.h"
#include "sdk/device/app_attest.h"
#include "sdk/signals/client_signals.h"
#include "sdk/signals/touch_sink.h"
#include "sdk/support/text.h"
#include "testing/fakes/fake_attestation.h"
#include "testing/fakes/fake_facts.h"
#include "testing/fakes/fake_host.h"
#include "testing/fakes/fake_keychain.h"
#include "testing/fakes/fake_runtime.h"
#include "testing/fakes/fake_storage.h"
#include "testing/service/signing.h"

namespace quorrin {
namespace {

struct Device {
  Device() {
    for (const char* name : {"en0", "en1", "en2"}) {
      facts.values.interfaces->push_back(
          {.name = name, .flags = IfEntry::kUp, .family = IfEntry::Family::link, .mac = "ABCDEF"});
    }
  }

  QuorrinCollectPlan planAfterRestart(Duration later) {
    return QuorrinCollectManifestStore(storage.defaults()).currentPlan(runtime.wallTime() + later);
  }

  FakeRuntime runtime;
  FakeHost host;
  FakeFacts facts;
  FakeKeychain keychain;
  FakeStorage storage;
  FakeAttestation attestation{runtime};
  QuorrinAppAttest appAttest{runtime, attestation, storage};
  QuorrinTouchSink touches;
  QuorrinCollectManifestStore manifests{storage.defaults()};
  QuorrinClientSignals signals{{runtime, host, facts, keychain, storage.defaults(), appAttest, touches},
                               manifests};
};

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
  const Json data = {{"collect", standin::signCollectManifest(std::string(input))}};
  const auto outcome = device.manifests.ingest(data, now);
  if (outcome != QuorrinCollectManifestStore::Outcome::accepted) {
    REQUIRE(outcome == QuorrinCollectManifestStore::Outcome::malformed);
    REQUIRE(device.storage.defaults().values.empty());
    return;
  }

  const QuorrinCollectPlan plan = device.manifests.currentPlan(now);
  checkSignals(device, plan);
  REQUIRE(device.planAfterRestart(5min).hash() == plan.hash());
  REQUIRE(device.planAfterRestart(std::chrono::weeks(1) + 1s).hash() == QuorrinCollectPlan().hash());
}

}  // namespace quorrin
