// The dialog's process-wide objects, apart from their classes so that a test needs no display library.

#include "sdk/api/hosts.h"
#include "sdk/device/device_identity.h"
#include "sdk/dialog/bundle_store.h"
#include "sdk/dialog/services.h"
#include "sdk/dialog/web_view_prewarm.h"
#include "sdk/signals/touch_sink.h"

namespace quorrin {

QuorrinBundleStore& QuorrinBundleStore::shared() {
  static auto& store = *new QuorrinBundleStore(systemRuntime(), systemHttp(), systemStorage(), systemHost());
  return store;
}

QuorrinWebViewPrewarm& QuorrinWebViewPrewarm::shared() {
  static auto& prewarm = *new QuorrinWebViewPrewarm(systemRuntime(), systemUi());
  return prewarm;
}

DialogServices DialogServices::shared() {
  return {.runtime = systemRuntime(),
          .ui = systemUi(),
          .host = systemHost(),
          .bundleStore = QuorrinBundleStore::shared(),
          .prewarm = QuorrinWebViewPrewarm::shared(),
          .deviceIdentity = QuorrinDeviceIdentity::shared(),
          .touchSink = QuorrinTouchSink::shared(),
          .preferredApiHost = PreferredApiHost::shared()};
}

}  // namespace quorrin
