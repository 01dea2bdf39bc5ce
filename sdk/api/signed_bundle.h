#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sdk/support/json.h"

namespace quorrin {

/// The manifest of a page bundle with its signature, as a ticket carries it. Nothing here checks it.
struct QuorrinSignedBundle {
  /// Nothing unless `json` is an object in which all three members are texts that are not empty.
  static std::optional<QuorrinSignedBundle> fromJson(JsonView json);
  /// Reads what `jsonText` wrote.
  static std::optional<QuorrinSignedBundle> fromStoredText(std::optional<std::string_view> text);

  std::optional<std::string> jsonText() const;

  bool operator==(const QuorrinSignedBundle&) const = default;

  /// JSON text, exactly as it was signed.
  std::string manifest;
  /// The Ed25519 signature, in base64.
  std::string sig;
  /// The id of the signing key.
  std::string kid;
};

}  // namespace quorrin
