#pragma once

#include <string>

#include "platform/linux/glib_owned.h"

namespace quorrin {

/// `text` up to its first NUL, with whatever is not UTF-8 replaced.
inline std::string validUtf8(const std::string& text) {
  return OwnedText(g_utf8_make_valid(text.c_str(), -1)).get();
}

}  // namespace quorrin
