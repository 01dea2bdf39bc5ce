#include "sdk/signals/host_traits.h"

#include <re2/re2.h>

#include "sdk/signals/values.h"
#include "sdk/support/encoding.h"
#include "sdk/support/text.h"

namespace quorrin {
namespace {

constexpr std::string_view kVendorIdService = "io.quorrin.sdk.host";
constexpr std::string_view kPrimaryAccount = "vendor_id";
constexpr std::string_view kFallbackAccount = "vendor_id.legacy";

/// In upper case. Nothing for an item that holds anything but a UUID.
std::optional<std::string> uuidIn(const KeychainRead<Bytes>& item) {
  static const auto& kUuid = *new RE2("[[:xdigit:]]{8}(-[[:xdigit:]]{4}){3}-[[:xdigit:]]{12}");
  if (item.status != KeychainStatus::found || !RE2::FullMatch(item.value, kUuid)) return std::nullopt;
  return uppercased(item.value);
}

/// The system's vendor id as it was when first seen, which the keychain keeps through a reinstall.
std::optional<std::string> persistentVendorId(Keychain& keychain, const Host& host) {
  const auto primary = keychain.readItem(kVendorIdService, kPrimaryAccount);
  if (auto id = uuidIn(primary)) return id;

  const auto fallback = keychain.readItem(kVendorIdService, kFallbackAccount);
  auto id = uuidIn(fallback);
  if (!id) id = host.vendorId();

  // An item that could not be read may well hold the real id, which must not be written over or hidden.
  const bool bothAnswered =
      primary.status != KeychainStatus::failed && fallback.status != KeychainStatus::failed;
  if (id && bothAnswered) keychain.writeItem(kVendorIdService, kPrimaryAccount, *id);
  return id;
}

const char* biometryType(Biometrics::Sensor sensor) {
  switch (sensor) {
    case Biometrics::Sensor::none: return "none";
    case Biometrics::Sensor::fingerprint: return "touch_id";
    case Biometrics::Sensor::face: return "face_id";
    case Biometrics::Sensor::iris: return "optic_id";
    case Biometrics::Sensor::other: break;
  }
  return "unknown";
}

}  // namespace

QuorrinHostTraitValues QuorrinHostTraitValues::collect(const SignalSources& sources) {
  const auto vendorId = persistentVendorId(sources.keychain, sources.host);
  return {.hwModel = sources.facts.hardware().board,
          .kernel = sources.facts.kernel(),
          .vendorIdHash = vendorId ? std::optional(sha256Hex(*vendorId)) : std::nullopt,
          .passcode = sources.facts.hasPasscode(),
          .biometrics = sources.facts.biometrics()};
}

void QuorrinHostTraitValues::addTraits(Json& device, Json& env, Facts& facts) const {
  device["hw_model"] = orNull(hwModel);
  device["kern_ostype"] = orNull(kernel.name);
  device["kern_osversion"] = orNull(kernel.release);
  device["kern_version"] = orNull(kernel.version);
  device["vendor_id_hash"] = orNull(vendorIdHash);
  device["biometry_type"] = biometrics ? Json(biometryType(biometrics->sensor)) : Json();

  if (biometrics) env["biometrics_enabled"] = biometrics->isUsable;
  if (passcode) env.emplace("keyguard_secure", *passcode);
  if (!env.contains("tz")) env["tz"] = orNull(facts.timeZone());
}

}  // namespace quorrin
