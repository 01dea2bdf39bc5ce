/*
 * Handles text as bytes of UTF-8. Trimming, validation and the repair of C strings walk it with
 * `firstScalar`, which needs at least one byte and tells them how far to advance. Changing case
 * touches ASCII letters alone, and no byte of a longer sequence can be mistaken for one.
 */
#include "sdk/support/text.h"

#include <algorithm>
#include <charconv>

namespace quorrin {
namespace {

constexpr std::string_view kReplacementCharacter = "\uFFFD";

struct Scalar {
  /// Nothing for a byte that begins no valid sequence.
  std::optional<char32_t> value;
  // Stays 1 for an invalid byte, so that a walk steps over it and goes on.
  std::size_t length = 1;
};

bool isContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Decodes the sequence at the front of a text that must not be empty. E2 82 AC has length 3: the
// lead gives 2, the next byte makes it 0x82, and the last makes it 0x20AC.
Scalar firstScalar(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text.front());
  if (lead < 0x80) return {lead};

  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  // A lead from 0x80 to 0xBF is a continuation byte, which got length 2 above and is refused here.
  // The size check keeps a cut-off sequence from passing.
  if (lead < 0xC0 || lead > 0xF4 || text.size() < length) return {};
  char32_t value = lead & (0x7FU >> length);
  for (const char byte : text.substr(1, length - 1)) {
    if (!isContinuation(byte)) return {};
    value = value << 6 | (byte & 0x3F);
  }

  // Indexed by length, to refuse overlong forms: C0 80 decodes to 0, which is below the 0x80 that
  // two bytes must reach.
  constexpr char32_t kSmallestOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool isSurrogate = value >= 0xD800 && value <= 0xDFFF;
  if (value < kSmallestOfLength[length] || value > 0x10FFFF || isSurrogate) return {};
  return {value, length};
}

bool isBlank(char32_t c) {
  return c == '\t' || c == ' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

bool isWhitespace(char32_t c) {
  return isBlank(c) || (c >= '\n' && c <= '\r') || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// One forward pass: `begin` stays at the first scalar to keep, and `end` follows the last. " a b "
// gives 1 and 4. Invalid bytes are kept, and if nothing is, both stay at the size and the result
// is empty.
std::string trim(std::string_view text, bool (*isTrimmed)(char32_t)) {
  std::size_t begin = text.size();
  std::size_t end = text.size();
  for (std::size_t at = 0; at < text.size();) {
    const Scalar scalar = firstScalar(text.substr(at));
    if (!scalar.value || !isTrimmed(*scalar.value)) {
      begin = std::min(begin, at);
      end = at + scalar.length;
    }
    at += scalar.length;
  }
  return std::string(text.substr(begin, end - begin));
}

std::string shiftLetters(std::string_view text, char from, char to) {
  std::string result(text);
  for (char& c : result) {
    if (c >= from && c < from + 26) c = static_cast<char>(c - from + to);
  }
  return result;
}

}  // namespace

std::string trimBlanks(std::string_view text) { return trim(text, isBlank); }

std::string trimWhitespace(std::string_view text) { return trim(text, isWhitespace); }

std::string lowercased(std::string_view text) { return shiftLetters(text, 'A', 'a'); }

std::string uppercased(std::string_view text) { return shiftLetters(text, 'a', 'A'); }

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

bool consistsOf(std::string_view text, std::string_view allowed) {
  return text.find_first_not_of(allowed) == std::string_view::npos;
}

// Each match is cut off the front before the next search: "aaa" with "aa" replaced by "b" gives
// "ba". An empty `from` would match without shortening the text, and the loop would not end.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string result;
  for (auto at = text.find(from); at != std::string_view::npos; at = text.find(from)) {
    result.append(text.substr(0, at)).append(to);
    text.remove_prefix(at + from.size());
  }
  return result.append(text);
}

// "a,,b" gives three pieces with `keep` and two with `drop`. The loop runs while `begin` equals
// the size, so with `keep` a final separator adds an empty piece and an empty text gives one.
std::vector<std::string> split(std::string_view text, char separator, EmptyPieces empty) {
  std::vector<std::string> pieces;
  for (std::size_t begin = 0; begin <= text.size();) {
    const std::size_t end = std::min(text.find(separator, begin), text.size());
    if (end > begin || empty == EmptyPieces::keep) pieces.emplace_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return pieces;
}

std::optional<std::int64_t> parseInteger(std::string_view text) {
  // `from_chars` takes a minus but no plus. The plus of "+-5" is left in place, so that the text
  // is refused.
  if (text.starts_with('+') && !text.starts_with("+-")) text.remove_prefix(1);
  std::int64_t value = 0;
  const char* const end = text.data() + text.size();
  const auto parsed = std::from_chars(text.data(), end, value);
  return parsed.ec == std::errc() && parsed.ptr == end ? std::optional(value) : std::nullopt;
}

bool isValidUtf8(std::string_view text) {
  while (!text.empty()) {
    const Scalar scalar = firstScalar(text);
    if (!scalar.value) return false;
    text.remove_prefix(scalar.length);
  }
  return true;
}

// Subtracts the continuation bytes: C3 A9 is two bytes and one character.
std::size_t characterCount(std::string_view text) {
  return text.size() - static_cast<std::size_t>(std::ranges::count_if(text, isContinuation));
}

// Each byte that begins no valid sequence is replaced by itself, so a cut-off E2 82 becomes two
// replacement characters.
std::string stringFromCChars(std::span<const char> bytes) {
  std::string_view rest(bytes.data(), bytes.size());
  rest = rest.substr(0, rest.find('\0'));

  std::string text;
  while (!rest.empty()) {
    const Scalar scalar = firstScalar(rest);
    text += scalar.value ? rest.substr(0, scalar.length) : kReplacementCharacter;
    rest.remove_prefix(scalar.length);
  }
  return text;
}

}  // namespace quorrin
