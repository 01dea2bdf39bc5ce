#include "sdk/dialog/bundle_store.h"

#include <fmt/format.h>
#include <re2/re2.h>

#include <algorithm>
#include <utility>

#include "sdk/api/failover_budget.h"
#include "sdk/api/user_agent.h"
#include "sdk/public/build_settings.h"
#include "sdk/support/signature.h"
#include "sdk/support/text.h"

namespace quorrin {
namespace {

constexpr std::string_view kCacheFolder = "quorrin_bundle";
constexpr std::string_view kMaxIssuedAt = "max_issued_at";
constexpr std::string_view kLastBundle = "last_bundle";
constexpr std::string_view kPreviousFiles = "prev_files";

constexpr auto kFileBudget = 15s;
constexpr auto kConnectTimeout = 6s;
constexpr auto kFetchTimeout = 8s;

std::optional<QuorrinBundleManifest> verify(const QuorrinSignedBundle& bundle) {
  for (const auto& key : settings::kBundleKeys) {
    if (key.id == bundle.kid && isSignedBy(key.publicKey, bundle.manifest, bundle.sig)) {
      return QuorrinBundleManifest::fromText(bundle.manifest);
    }
  }
  return std::nullopt;
}

std::optional<QuorrinPreparedBundle> usableBundle(QuorrinBundleManifest manifest, std::optional<Bytes> js,
                                                  std::optional<Bytes> css) {
  if (!js || !css || !isValidUtf8(*js) || !isValidUtf8(*css)) return std::nullopt;
  return QuorrinPreparedBundle{std::move(manifest), std::move(*js), std::move(*css)};
}

bool isHostName(const std::string& host) {
  static const auto& form = *new RE2("[A-Za-z0-9.-]{1,253}(:[0-9]{1,5})?");
  return RE2::FullMatch(host, form);
}

}  // namespace

bool QuorrinPreparedBundle::isInlineSafe() const {
  return !contains(lowercased(js), "</script") && !contains(lowercased(css), "</style");
}

Task<std::optional<QuorrinPreparedBundle>> QuorrinBundleStore::prepare(
    std::optional<QuorrinSignedBundle> offered, std::vector<std::string> hosts) {
  const Promise<> finished;
  Promise<> previous;
  {
    const std::lock_guard lock(mutex_);
    previous = std::exchange(lastPreparation_, finished);
  }
  co_await previous;
  // As a task of its own, it cannot throw past the hand-over to the next in line.
  const auto chosen = spawn(runtime_.background(), choose(std::move(offered), std::move(hosts)));
  auto bundle = co_await chosen;
  finished.resolve();
  co_return bundle;
}

Task<std::optional<QuorrinPreparedBundle>> QuorrinBundleStore::choose(
    std::optional<QuorrinSignedBundle> offered, Hosts hosts) {
  if (offered) {
    auto bundle = co_await obtain(*offered, hosts);
    if (bundle) {
      accept(*offered, bundle->manifest);
      co_return bundle;
    }
  }
  co_return lastAccepted();
}

Task<std::optional<QuorrinPreparedBundle>> QuorrinBundleStore::obtain(const QuorrinSignedBundle& offered,
                                                                      const Hosts& hosts) {
  const auto manifest = verify(offered);
  const std::int64_t newest = parseInteger(kv_->string(kMaxIssuedAt).value_or("")).value_or(0);
  if (!manifest || manifest->issuedAt < newest) co_return std::nullopt;

  auto js = co_await loadFile(manifest->js, hosts);
  if (!js) co_return std::nullopt;
  auto css = co_await loadFile(manifest->css, hosts);
  co_return usableBundle(*manifest, std::move(js), std::move(css));
}

std::optional<QuorrinPreparedBundle> QuorrinBundleStore::lastAccepted() {
  const auto stored = QuorrinSignedBundle::fromStoredText(kv_->string(kLastBundle));
  const auto manifest = stored ? verify(*stored) : std::nullopt;
  if (!manifest) return std::nullopt;
  return usableBundle(*manifest, cachedFile(manifest->js), cachedFile(manifest->css));
}

void QuorrinBundleStore::accept(const QuorrinSignedBundle& bundle, const QuorrinBundleManifest& manifest) {
  // In this order, a process that is killed half way has opened no door to an older bundle.
  kv_->setString(kMaxIssuedAt, std::to_string(manifest.issuedAt));
  if (const auto text = bundle.jsonText()) kv_->setString(kLastBundle, *text);
  prune({manifest.js.cacheName(), manifest.css.cacheName()});
}

void QuorrinBundleStore::prune(const std::set<std::string>& keep) {
  const auto previous = split(kv_->string(kPreviousFiles).value_or(""), ',', EmptyPieces::drop);
  for (const std::string& name : cache().names()) {
    if (!keep.contains(name) && std::ranges::count(previous, name) == 0) cache().remove(name);
  }
  kv_->setString(kPreviousFiles, fmt::to_string(fmt::join(keep, ",")));
}

Task<std::optional<Bytes>> QuorrinBundleStore::loadFile(const QuorrinBundleFile& file, const Hosts& hosts) {
  if (auto cached = cachedFile(file)) co_return cached;

  const QuorrinFailoverBudget budget{runtime_.now() + kFileBudget};
  for (const std::string& host : hosts) {
    if (budget.isSpent(runtime_.now()) || !isHostName(host)) continue;
    auto content = co_await fetch(file, host);
    if (!content) continue;
    if (!cache().write(file.cacheName(), *content)) break;
    co_return content;
  }
  co_return std::nullopt;
}

std::optional<Bytes> QuorrinBundleStore::cachedFile(const QuorrinBundleFile& file) {
  auto content = cache().read(file.cacheName());
  if (!content || !file.matches(*content)) return std::nullopt;
  return content;
}

Task<std::optional<Bytes>> QuorrinBundleStore::fetch(const QuorrinBundleFile& file, const std::string& host) {
  const HttpRequest request{.url = "https://" + host + file.path,
                            .headers = {{"User-Agent", userAgent(host_)}},
                            .timeout = kFetchTimeout,
                            .connectTimeout = kConnectTimeout,
                            .maxAnswerSize = file.size};
  try {
    HttpResponse response = co_await http_.send(request);
    if (response.status == 200 && file.matches(response.body)) co_return std::move(response.body);
  } catch (const TransportError&) {
    // The next host may have it.
  }
  co_return std::nullopt;
}

Store& QuorrinBundleStore::cache() { return storage_.supportFolder(kCacheFolder); }

}  // namespace quorrin
