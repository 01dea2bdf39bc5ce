#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace quorrin::standin {

using Json = nlohmann::json;

/// What a JSON pointer such as "/data/ticket" leads to; null when there is nothing.
inline Json valueAt(const Json& root, const char* pointer) {
  const Json::json_pointer path(pointer);
  return root.contains(path) ? root.at(path) : Json();
}

/// Empty when it is no text.
inline std::string textAt(const Json& root, const char* pointer) {
  const auto value = valueAt(root, pointer);
  return value.is_string() ? value.get<std::string>() : "";
}

/// 0 when it is no integer.
inline std::int64_t integerAt(const Json& root, const char* pointer) {
  const auto value = valueAt(root, pointer);
  return value.is_number_integer() ? value.get<std::int64_t>() : 0;
}

}  // namespace quorrin::standin
