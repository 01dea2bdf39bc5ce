#pragma once

#include "platform/facts.h"
#include "platform/host.h"
#include "platform/keychain.h"
#include "platform/runtime.h"
#include "platform/storage.h"

namespace quorrin {

class QuorrinAppAttest;
class QuorrinTouchSink;

/// Everything that signals are read from.
struct SignalSources {
  Runtime& runtime;
  Host& host;
  Facts& facts;
  Keychain& keychain;
  Store& defaults;
  QuorrinAppAttest& appAttest;
  QuorrinTouchSink& touches;
};

}  // namespace quorrin
