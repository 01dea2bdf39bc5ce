#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorrin::native {

/// The longest nonce of a challenge of either version, in bytes.
constexpr size_t kMaxNonceSize = 128;

/// One piece of work that a challenge asks for. The views point into the request's text.
struct NchalItem {
  std::string_view id;      ///< As written, quotes included; safe to echo.
  std::string_view kind;    ///< Without its quotes; safe to echo.
  std::string_view params;  ///< A JSON value of any type; "{}" when absent.
};

/// A version-2 challenge.
struct NchalRequest {
  std::string nonce;
  std::chrono::milliseconds budget;
  std::vector<NchalItem> items;
};

/// Nothing when the envelope breaks a rule. Items without a valid id and kind are left out.
std::optional<NchalRequest> nchal_parse_request(const char* text);

}  // namespace quorrin::native
