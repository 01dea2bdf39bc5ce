#pragma once

#include <optional>
#include <vector>

#include "sdk/signals/probes.h"
#include "sdk/signals/sources.h"

namespace quorrin {

/// One look at the machine, off the main thread. What several signals share is read once, when the first
/// of them asks, so that nothing is read for a signal that the plan has turned off.
class SignalPass : public SignalSources {
 public:
  SignalPass(const SignalSources& sources, Probes& kept, const std::optional<Screen>& mainScreen)
      : SignalSources(sources), probes(kept), screen(mainScreen) {}

  const Hardware& hardware() { return once(hardware_, &Facts::hardware); }
  const std::optional<std::vector<IfEntry>>& interfaces() { return once(interfaces_, &Facts::interfaces); }
  const std::optional<ProxySettings>& proxySettings() { return once(proxySettings_, &Facts::proxySettings); }

  Probes& probes;
  const std::optional<Screen> screen;

 private:
  template <class T>
  const T& once(std::optional<T>& slot, T (Facts::*read)()) {
    if (!slot) slot.emplace((facts.*read)());
    return *slot;
  }

  std::optional<Hardware> hardware_;
  std::optional<std::optional<std::vector<IfEntry>>> interfaces_;
  std::optional<std::optional<ProxySettings>> proxySettings_;
};

}  // namespace quorrin
