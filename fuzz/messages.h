#pragma once

#include <re2/re2.h>

#include <string>

#include "sdk/support/text.h"

namespace quorrin {

/// Whether an error's message may go to the user: it is text, and holds no web address.
inline bool isFitToShow(const std::string& message) {
  static const auto& address = *new RE2(R"((?i)https?://\w)");
  return isValidUtf8(message) && !RE2::PartialMatch(message, address);
}

}  // namespace quorrin
