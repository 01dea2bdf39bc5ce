#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "sdk/public/native_strings.h"

namespace quorrin {

struct Translation {
  std::string_view language;
  QuorrinNativeStrings strings;
};

constexpr std::size_t kLanguageCount = 54;

/// Every supported language with its texts.
extern const std::array<Translation, kLanguageCount> kStringTable;

}  // namespace quorrin
