/*
 * Answers each attestation call at once with a refusal: the support queries say false, and the
 * promises come back already resolved with an empty optional, so code that awaits one goes
 * straight on.
 */
#include "platform/attestation.h"

namespace quorrin {
namespace {

/// Nothing on a Linux desktop vouches for an app or a device.
class NoAttestation final : public Attestation {
 public:
  bool supportsAppAttest() const override { return false; }
  Promise<std::optional<std::string>> generateKey() override { return refusal(); }
  Promise<std::optional<Bytes>> attestKey(const std::string&, ByteView) override { return refusal(); }
  Promise<std::optional<Bytes>> generateAssertion(const std::string&, ByteView) override { return refusal(); }

  bool supportsDeviceCheck() const override { return false; }
  Promise<std::optional<Bytes>> generateToken() override { return refusal(); }

 private:
  static Promise<std::optional<Bytes>> refusal() { return resolved<std::optional<Bytes>>(); }
};

}  // namespace

Attestation& systemAttestation() {
  // Never deleted, so the reference stays valid even while static objects are destroyed at exit.
  static auto& attestation = *new NoAttestation;
  return attestation;
}

}  // namespace quorrin
