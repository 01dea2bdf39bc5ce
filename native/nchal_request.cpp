#include "native/nchal_request.h"

#include <algorithm>
#include <utility>

#include "native/json_scan.h"
#include "native/json_values.h"
#include "native/text.h"

namespace quorrin::native {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;

constexpr uint64_t kVersion = 2;

constexpr milliseconds kDefaultBudget = 250ms;
constexpr milliseconds kMinBudget = 1ms;
constexpr milliseconds kMaxBudget = 10s;
constexpr uint64_t kMaxRequestedBudgetMs = 1'000'000'000'000'000;

constexpr size_t kMaxItems = 16;
constexpr size_t kMaxIdDigits = 9;
constexpr size_t kMaxIdSize = 32;
constexpr size_t kMaxKindSize = 32;

bool is_id_char(char c) { return !is_control(c) && c != '"' && c != '\\'; }
bool is_kind_char(char c) { return is_lower(c) || is_digit(c) || c == '_'; }

bool is_valid_id(std::string_view id) {
  if (const auto text = json_raw_string(id)) {
    return text->size() <= kMaxIdSize && consists_of(*text, is_id_char);
  }
  // Echoed, a leading zero would make the whole reply invalid JSON.
  if (id.starts_with('0')) return id.size() == 1;
  return !id.empty() && id.size() <= kMaxIdDigits && consists_of(id, is_digit);
}

bool is_valid_kind(std::string_view kind) {
  return !kind.empty() && kind.size() <= kMaxKindSize && consists_of(kind, is_kind_char);
}

std::optional<NchalItem> parse_item(std::string_view value) {
  const std::string_view id = json_find_key(value, "id");
  const std::string_view kind = json_raw_string(json_find_key(value, "kind")).value_or("");
  const std::string_view params = json_find_key(value, "params");
  if (!is_valid_id(id) || !is_valid_kind(kind)) return std::nullopt;
  return NchalItem{.id = id, .kind = kind, .params = params.empty() ? "{}" : params};
}

std::optional<std::vector<NchalItem>> parse_items(std::string_view value) {
  std::vector<NchalItem> items;
  size_t count = 0;
  const auto add = [&](std::string_view, std::string_view element) {
    if (const auto item = parse_item(element)) items.push_back(*item);
    return ++count <= kMaxItems;
  };
  if (!value.starts_with('[') || !json_for_each(value, add)) return std::nullopt;
  return items;
}

std::optional<milliseconds> parse_budget(std::string_view value) {
  if (value.empty()) return kDefaultBudget;
  const auto requested = json_parse_uint_range(value, 0, kMaxRequestedBudgetMs);
  if (!requested) return std::nullopt;
  return std::clamp(milliseconds(*requested), kMinBudget, kMaxBudget);
}

}  // namespace

std::optional<NchalRequest> nchal_parse_request(const char* text) {
  const std::string_view object = json_root_object(text);
  const auto version = json_parse_uint_range(json_find_key(object, "v"), kVersion, kVersion);
  auto nonce = json_hex_string(json_find_key(object, "n"), kMaxNonceSize);
  const auto budget = parse_budget(json_find_key(object, "b"));
  auto items = parse_items(json_find_key(object, "items"));
  if (!version || !nonce || !budget || !items) return std::nullopt;
  return NchalRequest{.nonce = std::move(*nonce), .budget = *budget, .items = std::move(*items)};
}

}  // namespace quorrin::native
