#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/bytes.h"

namespace quorrin {

enum class KeychainStatus {
  found,
  /// The keychain answered, and has no such thing. Only then may a replacement be made.
  notFound,
  /// Locked, absent, too slow or unreadable: nothing is known.
  failed,
};

template <class T>
struct KeychainRead {
  KeychainStatus status = KeychainStatus::failed;
  T value{};
};

/// A P-256 key that signs without showing its private part.
class SigningKey {
 public:
  virtual ~SigningKey() = default;

  /// The uncompressed point: 0x04, X, Y.
  virtual Bytes publicPoint() const = 0;
  virtual bool isHardwareBacked() const = 0;
  /// An ECDSA signature over the SHA-256 of `message`, in DER.
  virtual std::optional<Bytes> sign(ByteView message) const = 0;
};

/// The app's secrets, kept on this device only. Safe to use from any thread. It never prompts, but a
/// call may block for a moment: keep it off the main thread.
class Keychain {
 public:
  virtual ~Keychain() = default;

  virtual KeychainRead<Bytes> readItem(std::string_view service, std::string_view account) = 0;
  /// Adds or replaces. True when the item now holds `value`.
  virtual bool writeItem(std::string_view service, std::string_view account, ByteView value) = 0;

  virtual KeychainRead<std::shared_ptr<const SigningKey>> findKey(std::string_view tag) = 0;
  /// Makes a key and stores it for good. Null when either fails.
  virtual std::shared_ptr<const SigningKey> createKey(std::string_view tag) = 0;
  virtual void deleteKey(std::string_view tag) = 0;
};

Keychain& systemKeychain();

}  // namespace quorrin
