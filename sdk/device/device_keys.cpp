// The identity's stored state, its keys and their rotation, which runs over three tickets: one answer asks
// for a new key, the next request announces it, and the answer to that one promotes it.
//
// The keychain may fail, or the process die, between any two steps. So a key is announced as a successor
// only once the stored state names it, and deleted only once the stored state no longer does.

#include <fmt/core.h>

#include <utility>

#include "sdk/device/device_identity.h"
#include "sdk/support/encoding.h"
#include "sdk/support/text.h"

namespace quorrin {
namespace {

constexpr std::chrono::duration<double> kMinAgeForRotation = std::chrono::days(7);
constexpr std::size_t kScopeDigits = 16;
constexpr std::size_t kTagDigits = 12;

/// Stands for an app key in the keychain, which never sees the key itself.
std::string scopeOf(std::string_view appKey) {
  return sha256Hex(fmt::format("quorrin-dk-scope|{}", appKey)).substr(0, kScopeDigits);
}

std::string stateAccount(const std::string& scope) { return "state." + scope; }

std::string newTag(const std::string& scope) {
  const std::string digits = lowercased(replaceAll(randomUuid(), "-", "")).substr(0, kTagDigits);
  return fmt::format("io.quorrin.sdk.dk.{}.{}", scope, digits);
}

}  // namespace

/// Null while the keychain cannot be read.
QuorrinDeviceIdentity::Scope* QuorrinDeviceIdentity::loadState(std::string_view appKey) {
  const std::string name = scopeOf(appKey);
  if (const auto cached = states_.find(name); cached != states_.end()) return &cached->second;

  const auto stored = keychain_.readItem(kService, stateAccount(name));
  if (stored.status == KeychainStatus::failed) return nullptr;
  return &(states_[name] = {.name = name, .state = DeviceState::decode(stored.value)});
}

bool QuorrinDeviceIdentity::storeState(Scope& scope) {
  const auto text = scope.state.encode();
  scope.isStored = text && keychain_.writeItem(kService, stateAccount(scope.name), *text);
  if (!scope.isStored) return false;

  for (const auto& tag : std::exchange(scope.retiredTags, {})) {
    keychain_.deleteKey(tag);
    keys_.erase(tag);
  }
  return true;
}

QuorrinKeychainDeviceKey::Lookup QuorrinDeviceIdentity::keyForTag(const std::string& tag) {
  if (const auto cached = keys_.find(tag); cached != keys_.end()) {
    return {KeychainStatus::found, cached->second};
  }

  auto lookup = Key::lookup(keychain_, tag);
  if (lookup.value) keys_.emplace(tag, *lookup.value);
  return lookup;
}

std::optional<QuorrinKeychainDeviceKey> QuorrinDeviceIdentity::createKey(const Scope& scope) {
  auto key = Key::create(keychain_, newTag(scope.name));
  if (key) keys_.emplace(key->tag, *key);
  return key;
}

/// The current key. A new one is made only when the keychain is sure that there is none.
std::optional<QuorrinKeychainDeviceKey> QuorrinDeviceIdentity::ensureKey(Scope& scope) {
  DeviceState& state = scope.state;
  if (state.tag) {
    auto current = keyForTag(*state.tag);
    if (current.status != KeychainStatus::notFound) return std::move(current.value);
  }

  auto key = createKey(scope);
  if (!key) return std::nullopt;
  if (state.pendingTag) scope.retiredTags.push_back(*state.pendingTag);
  state = {.tag = key->tag, .created = storedSeconds(runtime_.wallTime()), .did = state.did};
  storeState(scope);
  return key;
}

/// The successor that is ready to be announced. One that has vanished from the keychain is forgotten.
std::optional<QuorrinKeychainDeviceKey> QuorrinDeviceIdentity::pendingKey(Scope& scope) {
  DeviceState& state = scope.state;
  if (!state.pendingTag || state.pendingTag == state.tag) return std::nullopt;

  auto pending = keyForTag(*state.pendingTag);
  if (pending.status == KeychainStatus::notFound) {
    state.pendingTag.reset();
    state.pendingCreated.reset();
    storeState(scope);
  }
  return pending.value && (scope.isStored || storeState(scope)) ? std::move(pending.value) : std::nullopt;
}

void QuorrinDeviceIdentity::applyServerDevice(const QuorrinDeviceWire::TicketDevice& device,
                                              std::string_view appKey, const std::string& usedTag) {
  Scope* const scope = loadState(appKey);
  if (!scope) return;

  const DeviceState before = scope->state;
  if (device.did) scope->state.did = device.did;
  if (device.did && before.pendingTag == usedTag) promotePendingKey(*scope);
  if (device.reattest) startRotationIfDue(*scope);
  if (scope->state != before) storeState(*scope);
}

void QuorrinDeviceIdentity::promotePendingKey(Scope& scope) {
  DeviceState& state = scope.state;
  if (state.tag && state.tag != state.pendingTag) scope.retiredTags.push_back(*state.tag);
  state = {.tag = state.pendingTag,
           .created = state.pendingCreated.value_or(storedSeconds(runtime_.wallTime())),
           .did = state.did};
}

void QuorrinDeviceIdentity::startRotationIfDue(Scope& scope) {
  DeviceState& state = scope.state;
  const double now = storedSeconds(runtime_.wallTime());
  const bool isDue = state.tag && state.created && now - *state.created >= kMinAgeForRotation.count();
  if (!isDue || state.pendingTag) return;

  if (const auto key = createKey(scope)) {
    state.pendingTag = key->tag;
    state.pendingCreated = now;
  }
}

}  // namespace quorrin
