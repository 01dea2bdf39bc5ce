#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/attestation.h"
#include "platform/runtime.h"
#include "platform/storage.h"
#include "platform/task.h"
#include "sdk/support/json.h"

namespace quorrin {

/// What the system vouched for in time. The three objects are in base64.
struct QuorrinAttestObjects {
  std::optional<std::string> keyId;
  std::optional<std::string> attestation;
  std::optional<std::string> assertion;
  std::optional<std::int64_t> counter;
  std::optional<std::string> deviceCheckToken;

  /// Whether there is anything worth sending, which a counter alone is not.
  bool hasEvidence() const { return keyId || attestation || assertion || deviceCheckToken; }
  /// The "attest" member of an integrity report.
  Json wireDictionary() const;
};

/// What a ticket's "integ" object wants attested, or else `fallback`.
std::string attestChallenge(JsonView integ, const std::string& fallback);

/// Gathers the system's attestation objects against a short budget. Safe to use from any thread; no call
/// blocks.
class QuorrinAppAttest {
 public:
  QuorrinAppAttest(Runtime& runtime, Attestation& service, Storage& storage);
  static QuorrinAppAttest& shared();

  bool isSupported() const { return service_.supportsAppAttest(); }
  /// Whether an attestation has succeeded in this process.
  bool didAttest() const;

  /// Gets the key and a token ready. Only the first call does anything.
  void prewarm();

  /// Starts at once, and gives whatever is ready when the work or the budget ends. The default budget is
  /// 1 s, and 0.3 s once the key is attested.
  Promise<QuorrinAttestObjects> collect(std::string challenge, std::optional<Duration> budget = std::nullopt);

 private:
  class Box;
  using KeyId = std::optional<std::string>;

  struct QuorrinDeviceCheckCache {
    std::string token;
    WallTime at;
  };

  Duration defaultBudget() const;
  Task<> gatherObjects(std::shared_ptr<Box> box, std::string challenge);
  Task<bool> ensureAttested(Box& box, const std::string& keyId, const Bytes& clientHash);

  Promise<KeyId> obtainKeyId();
  Task<KeyId> ensureKeyId();
  bool isAttested(const std::string& keyId) const;
  void invalidateKeyId(const std::string& keyId);

  void gatherDeviceCheckToken(const std::shared_ptr<Box>& box);
  void refreshDeviceCheck();
  std::optional<std::string> takeCachedToken();
  void cacheToken(ByteView token);
  bool isFresh(const QuorrinDeviceCheckCache& cached) const;

  Runtime& runtime_;
  Attestation& service_;
  Storage& storage_;

  /// Guards what follows. Never held across a call to the system.
  mutable std::mutex mutex_;
  KeyId cachedKeyId_;
  std::optional<Promise<KeyId>> keyTask_;
  std::set<std::string> attestedKeyIds_;
  bool didAttestFlag_ = false;
  bool prewarmStarted_ = false;
  std::optional<QuorrinDeviceCheckCache> deviceCheck_;
  bool deviceCheckInFlight_ = false;
};

}  // namespace quorrin
