/*
 * Gathers a key id, an attestation, an assertion and a device token from the system within a time
 * limit. collect spawns gatherObjects, whose steps put their results into a shared Box as they
 * arrive; when the work or the limit ends, the Box is closed and its contents go to the caller.
 * The key, the record of its attestation and a spare device token are kept between gatherings
 * under the mutex, so later ones have less to do.
 */
#include "sdk/device/app_attest.h"

#include <new>
#include <utility>

#include "platform/crypto.h"
#include "sdk/support/deadline.h"
#include "sdk/support/encoding.h"
#include "sdk/support/text.h"

namespace quorrin {
namespace {

constexpr std::string_view kKeyIdDefault = "com.quorrin.sdk.attest_key_id";
constexpr Duration kAttestationBudget = 1s;
constexpr Duration kAssertionBudget = 300ms;
constexpr Duration kTokenLifetime = 600s;

}  // namespace

// An object that was not gathered has no member at all, rather than a null one, so an empty set
// gives {}.
Json QuorrinAttestObjects::wireDictionary() const {
  Json wire = Json::object();
  if (keyId) wire["key_id"] = *keyId;
  if (attestation) wire["attestation"] = *attestation;
  if (assertion) wire["assertion"] = *assertion;
  if (counter) wire["counter"] = *counter;
  if (deviceCheckToken) wire["devicecheck"] = *deviceCheckToken;
  return wire;
}

std::string attestChallenge(JsonView integ, const std::string& fallback) {
  return integ.nonEmptyText("nonce", "challenge", "n").value_or(fallback);
}

/// The objects of one gathering, which takes no more once its caller has been answered.
class QuorrinAppAttest::Box {
 public:
  /// False when it is too late.
  bool put(std::optional<std::string> QuorrinAttestObjects::*field, std::string value) {
    // The check and the write share one lock, so a value is either part of the answer or reported
    // as late, never both.
    const std::lock_guard lock(mutex_);
    if (!isClosed_) objects_.*field = std::move(value);
    return !isClosed_;
  }

  QuorrinAttestObjects close() {
    const std::lock_guard lock(mutex_);
    // Set before the copy, so that late values are turned away even if copying throws.
    isClosed_ = true;
    return objects_;
  }

 private:
  std::mutex mutex_;
  QuorrinAttestObjects objects_;
  bool isClosed_ = false;
};

QuorrinAppAttest::QuorrinAppAttest(Runtime& runtime, Attestation& service, Storage& storage)
    : runtime_(runtime), service_(service), storage_(storage) {}

QuorrinAppAttest& QuorrinAppAttest::shared() {
  // Never freed, so that callbacks holding `this` stay valid while the process exits.
  static auto& attest = *new QuorrinAppAttest(systemRuntime(), systemAttestation(), systemStorage());
  return attest;
}

bool QuorrinAppAttest::didAttest() const {
  const std::lock_guard lock(mutex_);
  return didAttestFlag_;
}

void QuorrinAppAttest::prewarm() {
  // The lock lasts only for this if statement. It must be gone before refreshDeviceCheck and
  // obtainKeyId, which take the same mutex.
  if (const std::lock_guard lock(mutex_); std::exchange(prewarmStarted_, true)) return;
  refreshDeviceCheck();
  if (isSupported()) obtainKeyId();
}

// Gathering

Promise<QuorrinAttestObjects> QuorrinAppAttest::collect(std::string challenge,
                                                        std::optional<Duration> budget) {
  const Duration limit = budget.value_or(defaultBudget());
  const auto box = std::make_shared<Box>();
  const auto work = spawn(runtime_.background(), gatherObjects(box, std::move(challenge)));

  Promise<QuorrinAttestObjects> objects;
  withDeadline(runtime_, limit, work).then([objects, box](std::monostate) {
    try {
      objects.resolve(box->close());
    } catch (const std::bad_alloc&) {
      objects.resolve();  // what was gathered cannot be copied, and nothing is better than waiting
    }
  });
  return objects;
}

Duration QuorrinAppAttest::defaultBudget() const {
  const std::lock_guard lock(mutex_);
  // The set of attested keys starts empty in each process, so a key id read back from storage gets
  // the longer limit until it is attested here.
  return cachedKeyId_ && attestedKeyIds_.contains(*cachedKeyId_) ? kAssertionBudget : kAttestationBudget;
}

Task<> QuorrinAppAttest::gatherObjects(std::shared_ptr<Box> box, std::string challenge) {
  // Comes before the checks, so a device without App Attest, or a call with an empty challenge,
  // can still give a device token.
  gatherDeviceCheckToken(box);
  if (!isSupported() || challenge.empty()) co_return;

  const KeyId keyId = co_await obtainKeyId();
  // A closed box ends the work here, before a key is attested for an answer that has already gone
  // out.
  if (!keyId || !box->put(&QuorrinAttestObjects::keyId, *keyId)) co_return;

  // The attestation and the assertion are both made over this one hash, which ties them to the
  // same challenge.
  const Bytes clientHash = crypto::sha256(challenge);
  const bool attested = co_await ensureAttested(*box, *keyId, clientHash);
  if (!attested) co_return;

  const auto assertion = co_await service_.generateAssertion(*keyId, clientHash);
  // A late assertion is simply dropped: it covers this challenge and would not serve another.
  if (assertion) box->put(&QuorrinAttestObjects::assertion, encodeBase64(*assertion));
}

// The references stay valid because gatherObjects holds the box, the key id and the hash while it
// awaits this.
Task<bool> QuorrinAppAttest::ensureAttested(Box& box, const std::string& keyId, const Bytes& clientHash) {
  if (isAttested(keyId)) co_return true;

  const auto attestation = co_await service_.attestKey(keyId, clientHash);
  if (!attestation) co_return false;
  if (!box.put(&QuorrinAttestObjects::attestation, encodeBase64(*attestation))) {
    // The service will never see this attestation, so the key's assertions would be worthless.
    invalidateKeyId(keyId);
    co_return false;
  }

  // The key counts as attested only once its attestation is in the box. No await may follow while
  // the lock is held, since a mutex must be released by the thread that took it.
  const std::lock_guard lock(mutex_);
  attestedKeyIds_.insert(keyId);
  didAttestFlag_ = true;
  co_return true;
}

// The key

/// Everyone who asks while the key is being made waits for that same key.
Promise<QuorrinAppAttest::KeyId> QuorrinAppAttest::obtainKeyId() {
  Promise<KeyId> task;
  {
    const std::lock_guard lock(mutex_);
    if (cachedKeyId_) return resolved(cachedKeyId_);
    if (keyTask_) return *keyTask_;
    // Stored under the same lock as the checks above, so two callers cannot both start making a
    // key.
    keyTask_ = task;
  }
  try {
    spawn(runtime_.background(), ensureKeyId()).then([this, task](const KeyId& keyId) {
      {
        const std::lock_guard lock(mutex_);
        // If no key could be made, this stays empty and the task is cleared, so the next caller
        // tries again.
        cachedKeyId_ = keyId;
        keyTask_.reset();
      }
      // Resolved after the lock is released, in case a waiter runs at once and needs the mutex.
      task.resolve(keyId);
    });
  } catch (...) {
    // Out of memory: those who wait have no key, and the next to ask makes one.
    {
      const std::lock_guard lock(mutex_);
      keyTask_.reset();
    }
    task.resolve();
  }
  return task;
}

Task<QuorrinAppAttest::KeyId> QuorrinAppAttest::ensureKeyId() {
  const KeyId stored = storage_.defaults().read(kKeyIdDefault);
  // A stored id that is empty or not valid UTF-8 counts as missing, and a newly generated one
  // overwrites it.
  if (stored && !stored->empty() && isValidUtf8(*stored)) co_return stored;

  const KeyId generated = co_await service_.generateKey();
  if (generated) storage_.defaults().write(kKeyIdDefault, *generated);
  co_return generated;
}

bool QuorrinAppAttest::isAttested(const std::string& keyId) const {
  const std::lock_guard lock(mutex_);
  return attestedKeyIds_.contains(keyId);
}

void QuorrinAppAttest::invalidateKeyId(const std::string& keyId) {
  // The stored id goes first, or a gathering that starts in between would read it back.
  if (storage_.defaults().read(kKeyIdDefault) == keyId) storage_.defaults().remove(kKeyIdDefault);

  const std::lock_guard lock(mutex_);
  // Compared first, so that a newer key which has taken its place is kept.
  if (cachedKeyId_ == keyId) cachedKeyId_.reset();
  attestedKeyIds_.erase(keyId);
}

// The device's token

/// Does not wait: a token that misses this gathering serves the next.
void QuorrinAppAttest::gatherDeviceCheckToken(const std::shared_ptr<Box>& box) {
  // Taking the token empties the cache, so the refresh that follows sees a gap and fetches the
  // next one. In the other order a fresh token would stop the refresh.
  const auto cached = takeCachedToken();
  refreshDeviceCheck();

  if (cached) {
    box->put(&QuorrinAttestObjects::deviceCheckToken, *cached);
  } else if (service_.supportsDeviceCheck()) {
    // With nothing cached, this request is made for the box, apart from the refresh above, which
    // fills the cache.
    service_.generateToken().then([this, box](const std::optional<Bytes>& token) {
      if (token && !box->put(&QuorrinAttestObjects::deviceCheckToken, encodeBase64(*token))) {
        cacheToken(*token);
      }
    });
  }
}

void QuorrinAppAttest::refreshDeviceCheck() {
  if (!service_.supportsDeviceCheck()) return;
  {
    const std::lock_guard lock(mutex_);
    if (deviceCheckInFlight_ || (deviceCheck_ && isFresh(*deviceCheck_))) return;
    deviceCheckInFlight_ = true;
  }
  service_.generateToken().then([this](const std::optional<Bytes>& token) {
    // cacheToken takes the mutex itself, so it must run before the lock below.
    if (token) cacheToken(*token);
    const std::lock_guard lock(mutex_);
    // Cleared even when no token came, or no later refresh could start.
    deviceCheckInFlight_ = false;
  });
}

std::optional<std::string> QuorrinAppAttest::takeCachedToken() {
  const std::lock_guard lock(mutex_);
  // Emptied whether or not the token is fresh: a good one is handed out once, and a stale one is
  // discarded.
  const auto cached = std::exchange(deviceCheck_, std::nullopt);
  return cached && isFresh(*cached) ? std::optional(cached->token) : std::nullopt;
}

void QuorrinAppAttest::cacheToken(ByteView token) {
  const std::lock_guard lock(mutex_);
  deviceCheck_ = QuorrinDeviceCheckCache{encodeBase64(token), runtime_.wallTime()};
}

bool QuorrinAppAttest::isFresh(const QuorrinDeviceCheckCache& cached) const {
  const Duration age = runtime_.wallTime() - cached.at;
  // An age of 599 s is fresh and 600 s is not. If the clock was set back, the age is negative and
  // the token counts as stale.
  return age >= 0s && age < kTokenLifetime;
}

}  // namespace quorrin
