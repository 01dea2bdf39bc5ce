#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/http.h"
#include "platform/runtime.h"
#include "platform/storage.h"
#include "platform/task.h"
#include "sdk/api/signed_bundle.h"
#include "sdk/dialog/bundle_kv.h"
#include "sdk/dialog/bundle_manifest.h"

namespace quorrin {

/// A page bundle whose signature and files have been checked.
struct QuorrinPreparedBundle {
  /// Whether neither text would end the element that it is put in.
  bool isInlineSafe() const;

  QuorrinBundleManifest manifest;
  std::string js;
  std::string css;
};

/// Fetches, checks and keeps the page bundles that the service signs. It trusts nothing that it has
/// stored: signature and digests are checked at every use. Safe to use from any thread.
class QuorrinBundleStore {
 public:
  static QuorrinBundleStore& shared();

  QuorrinBundleStore(Runtime& runtime, Http& http, Storage& storage, Host& host)
      : runtime_(runtime),
        http_(http),
        storage_(storage),
        host_(host),
        kv_(std::make_unique<QuorrinUserDefaultsKV>(storage)) {
    lastPreparation_.resolve();
  }

  /// The offered bundle when it is sound and no older than any accepted before; else the last accepted
  /// one, while its files are intact. Whether it may be inlined is the page's to ask. Preparations run off
  /// the main thread, one at a time.
  Task<std::optional<QuorrinPreparedBundle>> prepare(std::optional<QuorrinSignedBundle> offered,
                                                     std::vector<std::string> hosts);

 private:
  using Hosts = std::vector<std::string>;

  Task<std::optional<QuorrinPreparedBundle>> choose(std::optional<QuorrinSignedBundle> offered, Hosts hosts);
  Task<std::optional<QuorrinPreparedBundle>> obtain(const QuorrinSignedBundle& offered, const Hosts& hosts);
  std::optional<QuorrinPreparedBundle> lastAccepted();
  void accept(const QuorrinSignedBundle& bundle, const QuorrinBundleManifest& manifest);
  void prune(const std::set<std::string>& keep);

  Task<std::optional<Bytes>> loadFile(const QuorrinBundleFile& file, const Hosts& hosts);
  std::optional<Bytes> cachedFile(const QuorrinBundleFile& file);
  Task<std::optional<Bytes>> fetch(const QuorrinBundleFile& file, const std::string& host);

  Store& cache();

  Runtime& runtime_;
  Http& http_;
  Storage& storage_;
  Host& host_;
  const std::unique_ptr<QuorrinBundleKV> kv_;

  std::mutex mutex_;
  Promise<> lastPreparation_;
};

}  // namespace quorrin
