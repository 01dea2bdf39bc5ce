#pragma once

#include <gtest/gtest.h>

#include "sdk/device/app_attest.h"
#include "sdk/signals/client_signals.h"
#include "sdk/signals/touch_sink.h"
#include "testing/fakes/fake_attestation.h"
#include "testing/fakes/fake_facts.h"
#include "testing/fakes/fake_host.h"
#include "testing/fakes/fake_keychain.h"
#include "testing/fakes/fake_runtime.h"
#include "testing/fakes/fake_storage.h"
#include "tests/sdk/signals/manifests.h"

namespace quorrin {

class SignalsFixture : public testing::Test {
 protected:
  Json collect(const QuorrinCollectPlan& plan = {}) { return runtime.run(signals->collect(plan)).signals; }

  /// The signals of a new process on the same device.
  Json collectAfterRestart(const QuorrinCollectPlan& plan = {}) {
    runtime.advance(1s);
    signals.emplace(sources, manifests);
    return collect(plan);
  }

  FakeRuntime runtime;
  FakeHost host;
  FakeFacts facts;
  FakeKeychain keychain;
  FakeStorage storage;
  FakeAttestation attestation{runtime};
  QuorrinAppAttest appAttest{runtime, attestation, storage};
  QuorrinTouchSink touches;
  const SignalSources sources{runtime, host, facts, keychain, storage.defaults(), appAttest, touches};
  QuorrinCollectManifestStore manifests{storage.defaults()};
  std::optional<QuorrinClientSignals> signals{std::in_place, sources, manifests};
};

}  // namespace quorrin
