#pragma once

#include "sdk/api/services.h"
#include "sdk/signals/client_signals.h"
#include "sdk/signals/touch_sink.h"
#include "testing/fakes/fake_attestation.h"
#include "testing/fakes/fake_facts.h"
#include "testing/fakes/fake_host.h"
#include "testing/fakes/fake_http.h"
#include "testing/fakes/fake_keychain.h"
#include "testing/fakes/fake_runtime.h"
#include "testing/fakes/fake_storage.h"
#include "testing/service/service.h"

namespace quorrin {

/// A `FakeHttp::handler` by which every request reaches `service`, and is answered after `latency`.
std::function<FakeHttp::Reply(const HttpRequest&)> answeredBy(standin::Service& service,
                                                              Duration latency = 0s);

/// The SDK's process-wide objects on a fake platform, whose network leads to the stand-in service.
struct FakeWorld {
  FakeWorld() { http.handler = answeredBy(service); }

  ApiServices apiServices() {
    return {runtime, http, host, manifests, signals, identity, appAttest, preferredHost, preconnects};
  }

  FakeRuntime runtime;
  FakeHost host;
  FakeStorage storage;
  FakeKeychain keychain;
  FakeFacts facts;
  FakeAttestation attestation{runtime};
  FakeHttp http{runtime};
  standin::Service service;

  QuorrinDeviceIdentity identity{runtime, keychain, host};
  QuorrinAppAttest appAttest{runtime, attestation, storage};
  QuorrinTouchSink touches;
  QuorrinCollectManifestStore manifests{storage.defaults()};
  QuorrinClientSignals signals{{runtime, host, facts, keychain, storage.defaults(), appAttest, touches},
                               manifests};
  PreferredApiHost preferredHost;
  PreconnectsUnderWay preconnects;
};

}  // namespace quorrin
