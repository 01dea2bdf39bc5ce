/*
 * Parses and writes JSON, giving failures as empty results, and reads values through views. Text
 * must pass the depth scan before the parser sees it, and written text must pass the same scan.
 * The private readers check types for the public templates of `JsonView`, which try keys until a
 * reader gives a value.
 */
#include "sdk/support/json.h"

#include <cmath>
#include <utility>

namespace quorrin {
namespace {

/// The parser takes any depth, but copying or writing what it built recurses.
constexpr int kMaxDepth = 512;

// Counts brackets outside strings, without recursion. 512 nested arrays pass, and the 513th
// opening bracket is refused. Whether brackets match is left to the parser.
bool nestsTooDeeply(std::string_view text) {
  int depth = 0;
  bool inString = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (inString) {
      // Skips the escaped character, so that an escaped quote does not end the string.
      if (c == '\\') ++at;
      inString = c != '"';
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace

std::optional<Json> parseJson(std::string_view text) {
  // The parser would take a NUL for the end of the text, and ignore what follows.
  if (text.find('\0') != std::string_view::npos || nestsTooDeeply(text)) return std::nullopt;
  Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

std::optional<Json> jsonDictionary(std::optional<std::string_view> text) {
  auto value = parseJson(text.value_or(""));
  if (value && !value->is_object()) value.reset();
  return value;
}

std::optional<std::string> writeJson(const Json& value) {
  try {
    std::string text = value.dump();
    if (nestsTooDeeply(text)) return std::nullopt;
    return text;
  } catch (const Json::type_error&) {
    return std::nullopt;
  }
}

// The upper bound is exclusive: 2^63 is a double, but one too large for the type. NaN fails the
// comparisons. -2.7 gives -2.
std::optional<std::int64_t> truncatedInteger(double value) {
  if (value >= -0x1p63 && value < 0x1p63) return static_cast<std::int64_t>(value);
  return std::nullopt;
}

std::optional<Json> JsonView::copy() const {
  if (!value_) return std::nullopt;
  return std::make_optional<Json>(*value_);
}

// A missing member or a value that is no object gives an empty view, so look-ups can be chained.
JsonView JsonView::operator[](std::string_view key) const {
  if (!asObject()) return {};
  const auto member = value_->find(key);
  return member == value_->end() ? JsonView() : JsonView(*member);
}

std::optional<std::string> JsonView::asText() const {
  if (!value_ || !value_->is_string()) return std::nullopt;
  return value_->get<std::string>();
}

std::optional<std::string> JsonView::asNonEmptyText() const {
  auto text = asText();
  if (text && text->empty()) text.reset();
  return text;
}

// Reads stored integers directly, since a double rounds beyond 2^53. 3.0 gives 3, while 3.5 and an
// unsigned 2^63 give nothing.
std::optional<std::int64_t> JsonView::asInteger() const {
  const auto number = asNumber();
  if (!number) return std::nullopt;
  if (value_->is_number_float()) {
    return std::trunc(*number) == *number ? truncatedInteger(*number) : std::nullopt;
  }
  if (value_->is_number_unsigned() && !std::in_range<std::int64_t>(value_->get<std::uint64_t>())) {
    return std::nullopt;
  }
  return value_->get<std::int64_t>();
}

std::optional<double> JsonView::asNumber() const {
  if (!value_ || !value_->is_number()) return std::nullopt;
  return value_->get<double>();
}

// A false that is present still fills the optional, so the search through the keys stops at it.
std::optional<bool> JsonView::asBoolean() const {
  if (!value_ || !value_->is_boolean()) return std::nullopt;
  return value_->get<bool>();
}

JsonView JsonView::asObject() const { return value_ && value_->is_object() ? *this : JsonView(); }

JsonView JsonView::asArray() const { return value_ && value_->is_array() ? *this : JsonView(); }

}  // namespace quorrin
