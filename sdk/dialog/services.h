#pragma once

#include "platform/host.h"
#include "platform/runtime.h"
#include "platform/ui.h"

namespace quorrin {

class PreferredApiHost;
class QuorrinBundleStore;
class QuorrinDeviceIdentity;
class QuorrinTouchSink;
class QuorrinWebViewPrewarm;

/// What a dialog works with. All of it must outlive the work that the dialog starts.
struct DialogServices {
  static DialogServices shared();

  Runtime& runtime;
  Ui& ui;
  Host& host;
  QuorrinBundleStore& bundleStore;
  QuorrinWebViewPrewarm& prewarm;
  QuorrinDeviceIdentity& deviceIdentity;
  QuorrinTouchSink& touchSink;
  PreferredApiHost& preferredApiHost;
};

}  // namespace quorrin
