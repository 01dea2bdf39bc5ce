/*
 * Builds the device part of a ticket request from keys and ids held in the keychain. prewarm and
 * registration put their work on one serial queue, where the app key's state is loaded, a signing
 * key is ensured and the local ids are read. That queue keeps the cached state consistent without
 * a lock, and the mutex covers only the set of waiting prewarms.
 */
#include "sdk/device/device_identity.h"

#include <utility>

#include "sdk/support/deadline.h"
#include "sdk/support/encoding.h"
#include "sdk/support/text.h"

namespace quorrin {
namespace {

constexpr std::string_view kInstallAccount = "install";

}  // namespace

QuorrinDeviceIdentity::QuorrinDeviceIdentity(Runtime& runtime, Keychain& keychain, Host& host)
    : runtime_(runtime),
      keychain_(keychain),
      host_(host),
      queue_(runtime.serialQueue("io.quorrin.sdk.device")) {}

QuorrinDeviceIdentity& QuorrinDeviceIdentity::shared() {
  // Never freed, since work on the queue holds `this`.
  static auto& identity = *new QuorrinDeviceIdentity(systemRuntime(), systemKeychain(), systemHost());
  return identity;
}

void QuorrinDeviceIdentity::prewarm(std::string appKey) {
  if (appKey.empty()) return;
  if (const std::lock_guard lock(mutex_); !queuedPrewarms_.insert(appKey).second) return;
  queue_.post([this, appKey = std::move(appKey)] {
    {
      const std::lock_guard lock(mutex_);
      // Removed as the work begins, not when it ends, so a prewarm requested during it is queued
      // again.
      queuedPrewarms_.erase(appKey);
    }
    if (Scope* const scope = loadState(appKey)) ensureKey(*scope);
    // Called for its effect: the install id is made and cached now.
    localIds();
  });
}

Promise<std::optional<QuorrinDeviceIdentity::Registration>> QuorrinDeviceIdentity::registration(
    std::string appKey, Duration limit) {
  if (appKey.empty()) return resolved<std::optional<Registration>>();
  // The limit also covers the time spent behind earlier work on the queue.
  return withDeadline(runtime_, limit, runOn(queue_, [this, appKey = std::move(appKey)] {
                        return buildRegistration(appKey);
                      }));
}

std::optional<QuorrinDeviceIdentity::Registration> QuorrinDeviceIdentity::buildRegistration(
    const std::string& appKey) {
  Scope* const scope = loadState(appKey);
  const auto current = scope ? ensureKey(*scope) : std::nullopt;
  if (!current) return std::nullopt;

  // A successor is announced only together with the current key's word for it.
  const auto pending = pendingKey(*scope);
  const auto handover =
      pending ? current->sign(QuorrinDeviceWire::rotationMessage(pending->spki)) : std::nullopt;
  // If the current key cannot sign, it is announced itself, without "rot". The returned tag names
  // whichever key was announced.
  const Key& announced = pending && handover ? *pending : *current;

  Json payload = {{"v", 1}, {"dk", encodeBase64(announced.spki)}};
  if (const auto& did = scope->state.did; did && QuorrinDeviceWire::isDeviceId(*did)) payload["did"] = *did;
  if (Json aux = QuorrinDeviceWire::auxIds(appKey, localIds()); !aux.empty()) payload["aux"] = std::move(aux);
  if (handover) payload["rot"] = {{"old_dk_sig", *handover}};
  return Registration{std::move(payload), announced.tag};
}

std::map<std::string, std::string> QuorrinDeviceIdentity::localIds() {
  // The last known vendor id is kept when the host gives none.
  if (auto vendorId = host_.vendorId()) vendorId_ = std::move(vendorId);

  std::map<std::string, std::string> ids;
  if (const auto installId = ensureInstallId()) ids["kc_uuid"] = *installId;
  if (vendorId_) ids["idfv"] = *vendorId_;
  return ids;
}

std::optional<std::string> QuorrinDeviceIdentity::ensureInstallId() {
  if (installId_) return installId_;

  const auto stored = keychain_.readItem(kService, kInstallAccount);
  // A failed read does not mean that there is no id; making one here could overwrite it.
  if (stored.status == KeychainStatus::failed) return std::nullopt;

  if (!stored.value.empty() && isValidUtf8(stored.value)) {
    installId_ = stored.value;
  } else if (auto made = lowercased(randomUuid()); keychain_.writeItem(kService, kInstallAccount, made)) {
    // Cached only after a successful write, so an id that was not stored is not reported, and the
    // next call tries again.
    installId_ = std::move(made);
  }
  return installId_;
}

}  // namespace quorrin
