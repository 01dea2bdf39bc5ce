/*
 * Looks up a header by scanning the list in order, folding ASCII letters alone, so the locale
 * plays no part.
 */
#include "platform/http.h"

#include <algorithm>

namespace quorrin {

std::optional<std::string> findHeader(const HttpHeaders& headers, std::string_view name) {
  const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  for (const auto& [key, value] : headers) {
    if (std::ranges::equal(key, name, {}, fold, fold)) return value;
  }
  return std::nullopt;
}

}  // namespace quorrin
