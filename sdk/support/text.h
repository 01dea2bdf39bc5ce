#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorrin {

/// Without the tabs and the Unicode space separators at its ends. Line breaks stay.
std::string trimBlanks(std::string_view text);
/// Without the blanks and the line breaks at its ends.
std::string trimWhitespace(std::string_view text);

/// With A to Z in lower case. Every word that the SDK compares is ASCII.
std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);

bool contains(std::string_view text, std::string_view part);
/// Whether every byte of `text` is one of `allowed`.
bool consistsOf(std::string_view text, std::string_view allowed);
/// Replaces from left to right, and never looks at what it has put in. `from` must not be empty.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

enum class EmptyPieces { keep, drop };
std::vector<std::string> split(std::string_view text, char separator, EmptyPieces empty);

/// An optional sign and decimal digits, with nothing around them, that fit the type.
std::optional<std::int64_t> parseInteger(std::string_view text);

bool isValidUtf8(std::string_view text);
/// The number of Unicode scalar values in valid UTF-8.
std::size_t characterCount(std::string_view text);
/// The bytes before the first NUL, or all of them, with whatever is not UTF-8 replaced.
std::string stringFromCChars(std::span<const char> bytes);

}  // namespace quorrin
