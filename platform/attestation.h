#pragma once

#include <optional>
#include <string>

#include "platform/bytes.h"
#include "platform/promise.h"

namespace quorrin {

/// The system's word that this is a genuine app on a genuine device: two services, either of which may be
/// missing. Safe to use from any thread. No call blocks; an answer comes on any thread, and is empty after
/// a failure.
class Attestation {
 public:
  virtual ~Attestation() = default;

  virtual bool supportsAppAttest() const = 0;
  /// Makes a key that only the system holds, and gives its id.
  virtual Promise<std::optional<std::string>> generateKey() = 0;
  virtual Promise<std::optional<Bytes>> attestKey(const std::string& keyId, ByteView clientHash) = 0;
  virtual Promise<std::optional<Bytes>> generateAssertion(const std::string& keyId, ByteView clientHash) = 0;

  virtual bool supportsDeviceCheck() const = 0;
  /// A token for the device that is good for one use.
  virtual Promise<std::optional<Bytes>> generateToken() = 0;
};

Attestation& systemAttestation();

}  // namespace quorrin
