#include "sdk/signals/manifest_store.h"

#include <algorithm>
#include <array>
#include <utility>

#include "sdk/public/build_settings.h"
#include "sdk/support/signature.h"
#include "sdk/support/text.h"

namespace quorrin {
namespace {

using Outcome = QuorrinCollectManifestStore::Outcome;

constexpr std::string_view kRecordName = "com.quorrin.sdk.collect_manifest";
constexpr std::size_t kMaxManifestLength = 65'536;
/// How far the user's clock may be set back before a manifest's age is no longer known.
constexpr auto kClockTolerance = 300s;

struct Opened {
  Outcome outcome;
  std::optional<QuorrinCollectManifest> manifest;
};

/// Reads {"manifest", "sig", "kid"}, from the service or from the disk. Only signed text is parsed.
Opened openEnvelope(JsonView envelope) {
  const auto text = envelope.text("manifest");
  const auto signature = envelope.text("sig");
  const auto keyId = envelope.text("kid");
  if (!text || !signature || !keyId || characterCount(*text) > kMaxManifestLength) {
    return {Outcome::malformed};
  }

  const auto key = std::ranges::find(settings::kManifestKeys, *keyId, &settings::TrustedKey::id);
  if (key == settings::kManifestKeys.end()) return {Outcome::unknownKey};
  if (!isSignedBy(key->publicKey, *text, *signature)) return {Outcome::badSignature};

  auto manifest = QuorrinCollectManifest::parse(*text);
  return {manifest ? Outcome::accepted : Outcome::malformed, std::move(manifest)};
}

std::optional<std::string> recordOf(JsonView envelope, double savedAt) {
  return writeJson({{"manifest", *envelope["manifest"]},
                    {"sig", *envelope["sig"]},
                    {"kid", *envelope["kid"]},
                    {"saved_at", savedAt}});
}

}  // namespace

QuorrinCollectManifestStore::Current::Current(QuorrinCollectManifest manifest, double savedSeconds)
    : savedAt(savedSeconds), ttl(manifest.ttl), plan(std::move(manifest)) {}

bool QuorrinCollectManifestStore::Current::isFresh(WallTime now) const {
  const std::chrono::duration<double> age(storedSeconds(now) - savedAt);
  return age >= -kClockTolerance && age <= ttl;
}

QuorrinCollectManifestStore& QuorrinCollectManifestStore::shared() {
  static auto& store = *new QuorrinCollectManifestStore(systemStorage().defaults());
  return store;
}

QuorrinCollectPlan QuorrinCollectManifestStore::currentPlan(WallTime now) {
  const std::lock_guard lock(mutex_);
  loadIfNeeded();
  if (current_ && !current_->isFresh(now)) drop();
  return current_ ? current_->plan : QuorrinCollectPlan();
}

Outcome QuorrinCollectManifestStore::ingest(JsonView data, WallTime now) {
  if (const JsonView envelope = data.object("collect")) return accept(envelope, now);
  if (data.boolean("collect_reset") != true) return Outcome::absent;
  reset();
  return Outcome::reset;
}

Outcome QuorrinCollectManifestStore::accept(JsonView envelope, WallTime now) {
  auto [outcome, manifest] = openEnvelope(envelope);
  if (!manifest) return outcome;

  const std::lock_guard lock(mutex_);
  loadIfNeeded();
  if (current_ && current_->isFresh(now) && current_->plan.version() > manifest->version) {
    return Outcome::olderVersion;
  }
  current_.emplace(std::move(*manifest), storedSeconds(now));
  if (const auto record = recordOf(envelope, current_->savedAt)) defaults_.write(kRecordName, *record);
  return Outcome::accepted;
}

void QuorrinCollectManifestStore::reset() {
  const std::lock_guard lock(mutex_);
  loaded_ = true;
  drop();
}

void QuorrinCollectManifestStore::loadIfNeeded() {
  if (std::exchange(loaded_, true)) return;

  const auto record = jsonDictionary(defaults_.read(kRecordName));
  const auto savedAt = JsonView(record).number("saved_at");
  auto manifest = openEnvelope(record).manifest;
  if (!manifest || !savedAt) return drop();
  current_.emplace(std::move(*manifest), *savedAt);
}

void QuorrinCollectManifestStore::drop() {
  current_.reset();
  defaults_.remove(kRecordName);
}

std::string_view outcomeName(Outcome outcome) {
  constexpr std::array kNames{"accepted",  "absent",       "badSignature", "unknownKey",
                              "malformed", "olderVersion", "reset"};
  return kNames[static_cast<std::size_t>(outcome)];
}

}  // namespace quorrin
