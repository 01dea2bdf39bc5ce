#pragma once

#include <functional>
#include <string_view>

/// Scanners that pick values out of JSON text without building a tree.
///
/// A value is passed around as its exact text. No value's text is empty, so an empty view stands for a
/// missing one, and every reader refuses it.
namespace quorrin::native {

/// `text` without the JSON whitespace at its start.
std::string_view json_trim_start(std::string_view text);

/// `text` without the JSON whitespace at either end.
std::string_view json_trim(std::string_view text);

/// The object that `text` starts with; empty for a null text, any other value, or an object that is malformed
/// or nested more than 512 deep. Only structure is checked: any bare word passes for a number or a literal.
std::string_view json_root_object(const char* text);

/// Is given each member's key (with its quotes; empty in an array) and value. False stops the walk.
using JsonVisitor = std::function<bool(std::string_view key, std::string_view value)>;

/// Walks an object or an array. False when it is malformed or the visitor stopped.
bool json_for_each(std::string_view container, const JsonVisitor& visit);

/// The value of the object's first member whose key, escapes left as they are, is `key`.
std::string_view json_find_key(std::string_view object, std::string_view key);

}  // namespace quorrin::native
