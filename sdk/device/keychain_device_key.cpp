#include "sdk/device/keychain_device_key.h"

#include "sdk/device/device_wire.h"
#include "sdk/support/encoding.h"

namespace quorrin {
namespace {

std::optional<QuorrinKeychainDeviceKey> fromPrivateKey(const std::string& tag,
                                                       const std::shared_ptr<const SigningKey>& key) {
  auto spki = key ? QuorrinDeviceWire::spkiFromRawPoint(key->publicPoint()) : std::nullopt;
  if (!spki) return std::nullopt;
  return QuorrinKeychainDeviceKey{tag, std::move(*spki), key->isHardwareBacked(), key};
}

}  // namespace

QuorrinKeychainDeviceKey::Lookup QuorrinKeychainDeviceKey::lookup(Keychain& keychain,
                                                                  const std::string& tag) {
  const auto stored = keychain.findKey(tag);
  if (stored.status != KeychainStatus::found) return {stored.status};
  auto key = fromPrivateKey(tag, stored.value);
  return {key ? KeychainStatus::found : KeychainStatus::failed, std::move(key)};
}

std::optional<QuorrinKeychainDeviceKey> QuorrinKeychainDeviceKey::create(Keychain& keychain,
                                                                         const std::string& tag) {
  return fromPrivateKey(tag, keychain.createKey(tag));
}

std::optional<std::string> QuorrinKeychainDeviceKey::sign(ByteView message) const {
  const auto signature = privateKey->sign(message);
  return signature ? std::optional(encodeBase64(*signature)) : std::nullopt;
}

}  // namespace quorrin
