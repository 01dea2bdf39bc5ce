#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorrin {

/// A JSON value to build or to keep. Read one through `JsonView`, which cannot throw.
using Json = nlohmann::json;

/// Text that is not JSON, is not UTF-8, or nests more than 512 levels deep.
class JsonError : public std::runtime_error {
 public:
  JsonError() : std::runtime_error("The data is not valid JSON") {}
};

/// Nothing for text that is not JSON, is not UTF-8, or nests more than 512 levels deep.
std::optional<Json> parseJson(std::string_view text);
/// The object that `text` holds. Nothing for no text, for invalid text and for any other value.
std::optional<Json> jsonDictionary(std::optional<std::string_view> text);
/// Compact text. Nothing when a string is not UTF-8 or the value nests more than 512 levels deep.
std::optional<std::string> writeJson(const Json& value);

/// A tolerant look at a JSON value that may be missing. A value of another type counts as absent.
///
/// Each reader takes keys, and gives the first of those members that has its type; with no key it reads
/// the value itself. A view does not own the value.
class JsonView {
 public:
  JsonView() = default;
  JsonView(const Json& value) : value_(&value) {}
  JsonView(const std::optional<Json>& value) : value_(value ? &*value : nullptr) {}

  /// Whether there is a value at all; null is one.
  explicit operator bool() const { return value_ != nullptr; }
  const Json& operator*() const { return *value_; }
  const Json* operator->() const { return value_; }
  std::optional<Json> copy() const;

  /// A member of any type.
  JsonView operator[](std::string_view key) const;

  template <class... Keys>
  std::optional<std::string> text(const Keys&... keys) const {
    return first(&JsonView::asText, keys...);
  }

  template <class... Keys>
  std::optional<std::string> nonEmptyText(const Keys&... keys) const {
    return first(&JsonView::asNonEmptyText, keys...);
  }

  /// A number without a fraction that fits 64 bits. Booleans are not numbers.
  template <class... Keys>
  std::optional<std::int64_t> integer(const Keys&... keys) const {
    return first(&JsonView::asInteger, keys...);
  }

  template <class... Keys>
  std::optional<double> number(const Keys&... keys) const {
    return first(&JsonView::asNumber, keys...);
  }

  template <class... Keys>
  std::optional<bool> boolean(const Keys&... keys) const {
    return first(&JsonView::asBoolean, keys...);
  }

  template <class... Keys>
  JsonView object(const Keys&... keys) const {
    return first(&JsonView::asObject, keys...);
  }

  template <class... Keys>
  JsonView array(const Keys&... keys) const {
    return first(&JsonView::asArray, keys...);
  }

 private:
  template <class Result, class... Keys>
  Result first(Result (JsonView::*read)() const, const Keys&... keys) const {
    if constexpr (sizeof...(keys) == 0) {
      return (this->*read)();
    } else {
      Result found;
      static_cast<void>((... || static_cast<bool>(found = ((*this)[keys].*read)())));
      return found;
    }
  }

  std::optional<std::string> asText() const;
  std::optional<std::string> asNonEmptyText() const;
  std::optional<std::int64_t> asInteger() const;
  std::optional<double> asNumber() const;
  std::optional<bool> asBoolean() const;
  JsonView asObject() const;
  JsonView asArray() const;

  const Json* value_ = nullptr;
};

/// `value` without its fraction. Nothing when it is not finite or does not fit.
std::optional<std::int64_t> truncatedInteger(double value);

}  // namespace quorrin
