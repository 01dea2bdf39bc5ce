#pragma once

#include <string>

namespace quorrin::native {

/// What the SDK says about itself when it has a challenge answered. A field that it left out, or that breaks
/// its rule, is empty.
struct nchal_context {
  std::string platform;  ///< Up to 512 bytes, in lower case.
  std::string ticket;    ///< Up to 512 bytes.
  std::string deviceId;  ///< Up to 512 bytes.
  std::string ver;       ///< Up to 32 characters, none of which JSON would escape.
  std::string arch;      ///< Up to 32 characters, none of which JSON would escape.
};

/// Reads a context from JSON text, which may be null or malformed.
nchal_context nchal_parse_context(const char* text);

}  // namespace quorrin::native
