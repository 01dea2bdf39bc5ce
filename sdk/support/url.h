#pragma once

#include <string>
#include <string_view>

namespace quorrin {

/// Whether `text` can be a URL at all: not empty, and free of blanks, controls and stray punctuation.
bool isValidUrl(std::string_view text);

/// Percent-encodes every byte but letters, digits, "-._~" and those in `alsoAllowed`.
std::string percentEncoded(std::string_view text, std::string_view alsoAllowed = {});

}  // namespace quorrin
