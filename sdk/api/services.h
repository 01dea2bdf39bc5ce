#pragma once

#include "platform/host.h"
#include "platform/http.h"
#include "platform/runtime.h"
#include "sdk/api/hosts.h"
#include "sdk/device/app_attest.h"
#include "sdk/device/device_identity.h"
#include "sdk/signals/manifest_store.h"

namespace quorrin {

class QuorrinClientSignals;

/// What the API client uses. All of it must outlive the client and its requests.
struct ApiServices {
  static ApiServices shared();

  /// May read the disk.
  QuorrinCollectPlan currentPlan() const { return manifests.currentPlan(runtime.wallTime()); }

  Runtime& runtime;
  Http& http;
  Host& host;
  QuorrinCollectManifestStore& manifests;
  QuorrinClientSignals& signals;
  QuorrinDeviceIdentity& identity;
  QuorrinAppAttest& appAttest;
  PreferredApiHost& preferredHost;
  PreconnectsUnderWay& preconnects;
};

}  // namespace quorrin
