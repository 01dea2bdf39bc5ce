#pragma once

#include <optional>
#include <string>

#include "sdk/signals/sources.h"
#include "sdk/support/json.h"

namespace quorrin {

/// The traits of the device that every request carries, whatever the plan says.
struct QuorrinHostTraitValues {
  /// Reads them all, the keychain included: keep it off the main thread.
  static QuorrinHostTraitValues collect(const SignalSources& sources);

  /// Adds their keys to two sections of the signals. A key that `env` already has keeps its value.
  void addTraits(Json& device, Json& env, Facts& facts) const;

  std::optional<std::string> hwModel;
  Kernel kernel;
  std::optional<std::string> vendorIdHash;
  std::optional<bool> passcode;
  std::optional<Biometrics> biometrics;
};

}  // namespace quorrin
