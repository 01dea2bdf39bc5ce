#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sdk/support/encoding.h"
#include "sdk/support/json.h"

namespace quorrin {

/// A reading as the service takes it: null when it is unknown. An empty text is unknown.
inline Json orNull(const std::string& text) { return text.empty() ? Json() : Json(text); }

template <class T>
Json orNull(const std::optional<T>& value) {
  if (!value) return {};
  if constexpr (std::is_same_v<T, std::string>) return orNull(*value);
  return *value;
}

/// The first 16 digits of the text's SHA-256. Nothing for no text and for an empty one.
inline std::optional<std::string> shortHash(std::optional<std::string_view> text) {
  if (!text || text->empty()) return std::nullopt;
  return sha256Hex(*text).substr(0, 16);
}

}  // namespace quorrin
