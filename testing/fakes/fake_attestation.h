#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/attestation.h"
#include "platform/runtime.h"

namespace quorrin {

/// An attestation service whose answers name what they answer: "key-1", "token-1", and
/// "attestation|<key id>|<client hash>" or "assertion|<key id>|<client hash>". For a `FakeRuntime` only.
class FakeAttestation final : public Attestation {
 public:
  /// How one kind of call behaves, and how often it has been made.
  struct Call {
    Duration delay{};
    bool fails = false;
    int count = 0;
  };

  bool hasAppAttest = true;
  bool hasDeviceCheck = true;
  Call keys, attestations, assertions, tokens;

  explicit FakeAttestation(Runtime& runtime) : runtime_(runtime) {}

  bool supportsAppAttest() const override { return hasAppAttest; }
  bool supportsDeviceCheck() const override { return hasDeviceCheck; }

  Promise<std::optional<std::string>> generateKey() override {
    return answer(keys, "key-" + std::to_string(keys.count + 1));
  }

  Promise<std::optional<Bytes>> attestKey(const std::string& keyId, ByteView clientHash) override {
    return answer(attestations, "attestation|" + keyId + "|" + Bytes(clientHash));
  }

  Promise<std::optional<Bytes>> generateAssertion(const std::string& keyId, ByteView clientHash) override {
    return answer(assertions, "assertion|" + keyId + "|" + Bytes(clientHash));
  }

  Promise<std::optional<Bytes>> generateToken() override {
    return answer(tokens, "token-" + std::to_string(tokens.count + 1));
  }

 private:
  Promise<std::optional<Bytes>> answer(Call& call, Bytes value) {
    ++call.count;
    const auto result = call.fails ? std::nullopt : std::optional(std::move(value));
    Promise<std::optional<Bytes>> promise;
    runtime_.background().postAfter(call.delay, [promise, result] { promise.resolve(result); });
    return promise;
  }

  Runtime& runtime_;
};

}  // namespace quorrin
