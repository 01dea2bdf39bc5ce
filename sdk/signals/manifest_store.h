#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/storage.h"
#include "platform/time.h"
#include "sdk/signals/collect_plan.h"
#include "sdk/support/json.h"

namespace quorrin {

/// Keeps the service's signed collect manifest, across restarts, until it expires or is reset.
///
/// Safe to use from any thread, but a call may touch the disk: keep it off the main thread.
class QuorrinCollectManifestStore {
 public:
  enum class Outcome { accepted, absent, badSignature, unknownKey, malformed, olderVersion, reset };

  explicit QuorrinCollectManifestStore(Store& defaults) : defaults_(defaults) {}
  static QuorrinCollectManifestStore& shared();

  /// The plan of the manifest in effect, or the built-in one.
  QuorrinCollectPlan currentPlan(WallTime now);

  /// Takes the manifest or the reset that the "data" of a ticket answer may carry. Only `accepted` and
  /// `reset` change the plan.
  Outcome ingest(JsonView data, WallTime now);

 private:
  struct Current {
    Current(QuorrinCollectManifest manifest, double savedSeconds);
    bool isFresh(WallTime now) const;

    /// Seconds since 1970.
    double savedAt;
    std::chrono::seconds ttl;
    QuorrinCollectPlan plan;
  };

  Outcome accept(JsonView envelope, WallTime now);
  void reset();

  // With the lock held.
  void loadIfNeeded();
  void drop();

  Store& defaults_;
  std::mutex mutex_;
  bool loaded_ = false;
  std::optional<Current> current_;
};

/// The enumerator's own name, for the log.
std::string_view outcomeName(QuorrinCollectManifestStore::Outcome outcome);

}  // namespace quorrin
