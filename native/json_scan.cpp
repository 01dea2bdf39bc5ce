#include "native/json_scan.h"

#include <algorithm>

#include "native/json_values.h"

namespace quorrin::native {
namespace {

/// Bounds the recursion, and with it the stack that a request can claim.
constexpr int kMaxDepth = 512;

constexpr std::string_view kWhitespace = " \t\n\r";
constexpr std::string_view kTokenEnds = " \t\n\r,]}";

std::string_view take(std::string_view& rest, size_t count) {
  const std::string_view taken = rest.substr(0, count);
  rest.remove_prefix(taken.size());
  return taken;
}

/// Steps over `mark` if that comes next.
bool skip_mark(std::string_view& rest, char mark) {
  rest = json_trim_start(rest);
  if (!rest.starts_with(mark)) return false;
  rest.remove_prefix(1);
  return true;
}

std::string_view skip_string(std::string_view& rest) {
  rest = json_trim_start(rest);
  if (!rest.starts_with('"')) return {};
  for (size_t i = 1; i < rest.size(); i += rest[i] == '\\' ? 2 : 1) {
    if (rest[i] == '"') return take(rest, i + 1);
  }
  return {};
}

/// Takes one value, inside `depth` containers, off the front of `rest`. Empty when it is malformed.
std::string_view json_skip_value(std::string_view& rest, int depth);

bool json_skip_container(std::string_view& rest, int depth, const JsonVisitor& visit) {
  if (depth >= kMaxDepth) return false;
  const bool isObject = skip_mark(rest, '{');
  if (!isObject && !skip_mark(rest, '[')) return false;
  const char closer = isObject ? '}' : ']';
  if (skip_mark(rest, closer)) return true;

  do {
    std::string_view key;
    if (isObject) {
      key = skip_string(rest);
      if (key.empty() || !skip_mark(rest, ':')) return false;
    }
    const std::string_view value = json_skip_value(rest, depth + 1);
    if (value.empty() || (visit && !visit(key, value))) return false;
  } while (skip_mark(rest, ','));
  return skip_mark(rest, closer);
}

std::string_view json_skip_value(std::string_view& rest, int depth) {
  rest = json_trim_start(rest);
  if (rest.starts_with('"')) return skip_string(rest);
  if (!rest.starts_with('{') && !rest.starts_with('[')) return take(rest, rest.find_first_of(kTokenEnds));

  std::string_view after = rest;
  if (!json_skip_container(after, depth, nullptr)) return {};
  return take(rest, rest.size() - after.size());
}

}  // namespace

std::string_view json_trim_start(std::string_view text) {
  return text.substr(std::min(text.find_first_not_of(kWhitespace), text.size()));
}

std::string_view json_trim(std::string_view text) {
  return json_trim_start(text.substr(0, text.find_last_not_of(kWhitespace) + 1));
}

std::string_view json_root_object(const char* text) {
  std::string_view rest = text ? text : "";
  const std::string_view value = json_skip_value(rest, 0);
  return value.starts_with('{') ? value : std::string_view();
}

bool json_for_each(std::string_view container, const JsonVisitor& visit) {
  return json_skip_container(container, 0, visit);
}

std::string_view json_find_key(std::string_view object, std::string_view key) {
  std::string_view found;
  json_for_each(object, [&](std::string_view name, std::string_view value) {
    if (json_raw_string(name) == key) found = value;
    return found.empty();
  });
  return found;
}

}  // namespace quorrin::native
