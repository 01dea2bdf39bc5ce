#include "sdk/api/services.h"

#include "sdk/signals/client_signals.h"

namespace quorrin {

ApiServices ApiServices::shared() {
  return {.runtime = systemRuntime(),
          .http = systemHttp(),
          .host = systemHost(),
          .manifests = QuorrinCollectManifestStore::shared(),
          .signals = QuorrinClientSignals::shared(),
          .identity = QuorrinDeviceIdentity::shared(),
          .appAttest = QuorrinAppAttest::shared(),
          .preferredHost = PreferredApiHost::shared(),
          .preconnects = PreconnectsUnderWay::shared()};
}

}  // namespace quorrin
