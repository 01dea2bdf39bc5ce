#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bytes.h"
#include "sdk/support/json.h"

namespace quorrin {

/// One file of a page bundle, on the static hosts.
struct QuorrinBundleFile {
  /// Nothing when the path leaves /native/, the digest is malformed, or the size is not 1 byte to 8 MiB.
  static std::optional<QuorrinBundleFile> fromJson(JsonView json);

  std::string path;
  std::string sha256;
  std::size_t size = 0;

  /// Whether `content` is this file.
  bool matches(ByteView content) const;
  /// The digest, with the path's extension.
  std::string cacheName() const;
};

/// What the service signs to vouch for a page bundle.
struct QuorrinBundleManifest {
  /// Nothing for a manifest that is malformed, or meant for a later loader. It checks no signature.
  static std::optional<QuorrinBundleManifest> fromText(std::string_view text);

  std::string id;
  QuorrinBundleFile js;
  QuorrinBundleFile css;
  std::int64_t issuedAt = 0;
};

}  // namespace quorrin
