#include "sdk/dialog/bundle_manifest.h"

#include <re2/re2.h>

#include "sdk/support/encoding.h"

namespace quorrin {
namespace {

constexpr std::int64_t kManifestVersion = 1;
constexpr std::int64_t kLoaderVersion = 1;
constexpr std::int64_t kMaxFileSize = 8 << 20;

}  // namespace

std::optional<QuorrinBundleFile> QuorrinBundleFile::fromJson(JsonView json) {
  static const auto& pathForm = *new RE2("/native/[A-Za-z0-9._-]{1,128}");
  static const auto& digestForm = *new RE2("[0-9a-f]{64}");

  const std::string path = json.text("path").value_or("");
  const std::string sha256 = json.text("sha256").value_or("");
  const std::int64_t size = json.integer("size").value_or(0);
  if (!RE2::FullMatch(path, pathForm) || !RE2::FullMatch(sha256, digestForm)) return std::nullopt;
  if (size < 1 || size > kMaxFileSize) return std::nullopt;
  return QuorrinBundleFile{path, sha256, static_cast<std::size_t>(size)};
}

bool QuorrinBundleFile::matches(ByteView content) const {
  return content.size() == size && sha256Hex(content) == sha256;
}

std::string QuorrinBundleFile::cacheName() const {
  const std::size_t dot = path.rfind('.');
  const bool hasExtension = dot != std::string::npos && dot + 1 < path.size();
  return sha256 + (hasExtension ? path.substr(dot) : ".bin");
}

std::optional<QuorrinBundleManifest> QuorrinBundleManifest::fromText(std::string_view text) {
  const auto document = parseJson(text);
  const JsonView json(document);
  if (json.integer("v") != kManifestVersion) return std::nullopt;
  if (json.integer("min_loader") > kLoaderVersion) return std::nullopt;

  const auto id = json.nonEmptyText("id");
  const auto js = QuorrinBundleFile::fromJson(json["js"]);
  const auto css = QuorrinBundleFile::fromJson(json["css"]);
  const auto issuedAt = truncatedInteger(json.number("issued_at").value_or(0));
  if (!id || !js || !css || !issuedAt || *issuedAt < 1) return std::nullopt;
  return QuorrinBundleManifest{*id, *js, *css, *issuedAt};
}

}  // namespace quorrin
