#include "testing/service/signing.h"

#include "sdk/public/build_settings.h"
#include "testing/service/crypto.h"

namespace quorrin::standin {
namespace {

class Signer {
 public:
  Signer(const std::string& purpose, const std::array<settings::TrustedKey, 2>& trusted) {
    for (const auto& key : trusted)
      keys_.emplace_back(key.id, loadServiceKey(purpose + "-" + std::string(key.id)));
  }

  Json sign(const std::string& manifest, std::size_t index) const {
    const auto& [id, key] = keys_.at(index);
    return {{"manifest", manifest}, {"sig", toBase64(signEd25519(key, manifest))}, {"kid", id}};
  }

 private:
  std::vector<std::pair<std::string, Key>> keys_;
};

}  // namespace

Json signCollectManifest(const std::string& manifest, std::size_t key) {
  static const auto& signer = *new Signer("manifest", settings::kManifestKeys);
  return signer.sign(manifest, key);
}

Json signBundleManifest(const std::string& manifest, std::size_t key) {
  static const auto& signer = *new Signer("bundle", settings::kBundleKeys);
  return signer.sign(manifest, key);
}

Bundle makeBundle(const std::string& id, const std::string& script, const std::string& style,
                  std::int64_t issuedAt) {
  Bundle bundle;
  Json manifest = {{"v", 1}, {"id", id}, {"issued_at", issuedAt}};
  for (const auto& [kind, content] : {std::pair{"js", script}, std::pair{"css", style}}) {
    const auto path = "/native/" + id + "." + kind;
    manifest[kind] = {{"path", path}, {"sha256", toHex(sha256(content))}, {"size", content.size()}};
    bundle.files[path] = content;
  }
  bundle.signedManifest = signBundleManifest(manifest.dump());
  return bundle;
}

}  // namespace quorrin::standin
