#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/keychain.h"

namespace quorrin {

/// A device key in the keychain, with its public part in the form that the service reads. Dropping the
/// object leaves the key where it is.
struct QuorrinKeychainDeviceKey {
  using Lookup = KeychainRead<std::optional<QuorrinKeychainDeviceKey>>;

  std::string tag;
  /// The public key as a DER SubjectPublicKeyInfo.
  Bytes spki;
  bool hardwareBacked = false;
  std::shared_ptr<const SigningKey> privateKey;

  /// A key that is there but unusable is `failed`, so that nobody replaces it.
  static Lookup lookup(Keychain& keychain, const std::string& tag);
  static std::optional<QuorrinKeychainDeviceKey> create(Keychain& keychain, const std::string& tag);

  /// The DER signature, in base64.
  std::optional<std::string> sign(ByteView message) const;
};

}  // namespace quorrin
