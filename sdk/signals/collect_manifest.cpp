#include "sdk/signals/collect_manifest.h"

#include <quorrin/config.h>

#include <algorithm>

#include "sdk/support/json.h"
#include "sdk/support/text.h"

namespace quorrin {
namespace {

using Item = QuorrinCollectManifest::Item;

constexpr std::int64_t kFormat = 2;
constexpr std::size_t kMaxItems = 512;
constexpr std::size_t kMaxHashLength = 128;
constexpr std::size_t kMaxIdLength = 64;

struct Range {
  std::int64_t lowest;
  std::int64_t usual;
  std::int64_t highest;

  std::int64_t fit(std::optional<std::int64_t> value) const {
    return std::clamp(value.value_or(usual), lowest, highest);
  }
};

constexpr Range kTtlSeconds{300, 86'400, 604'800};
constexpr Range kCriticalBudgetMs{5, 30, 500};

std::optional<std::string> shortText(JsonView value, std::size_t maxLength) {
  auto text = value.nonEmptyText();
  if (text && characterCount(*text) > maxLength) return std::nullopt;
  return text;
}

std::optional<Item> readItem(JsonView element) {
  const auto tier = element.text("tier");
  if (tier != "must" && tier != "best") return std::nullopt;

  Item item{.tier = tier == "must" ? Tier::must : Tier::best, .budgetMs = element.integer("budget_ms")};
  if (const JsonView args = element.object("args")) {
    for (const auto& [name, value] : args->items()) {
      if (const auto number = JsonView(value).integer()) item.args.emplace(name, *number);
    }
  }
  return item;
}

}  // namespace

std::optional<QuorrinCollectManifest> QuorrinCollectManifest::parse(std::string_view text) {
  const auto json = parseJson(text);
  const JsonView root(json);
  if (root.integer("format") != kFormat || root.text("platform") != QuorrinConfig::platform)
    return std::nullopt;

  const auto version = root.integer("v");
  const auto hash = shortText(root["hash"], kMaxHashLength);
  const JsonView elements = root.array("items");
  if (!version || *version < 0 || !hash || !elements) return std::nullopt;

  QuorrinCollectManifest manifest{
      .version = *version,
      .id = root.integer("id").value_or(0),
      .hash = *hash,
      .ttl = std::chrono::seconds(kTtlSeconds.fit(root.integer("ttl_s"))),
      .criticalBudget = std::chrono::milliseconds(kCriticalBudgetMs.fit(root.integer("critical_budget_ms")))};
  for (std::size_t index = 0; index < std::min(elements->size(), kMaxItems); ++index) {
    const JsonView element((*elements)[index]);
    const auto id = shortText(element["id"], kMaxIdLength);
    auto item = readItem(element);
    if (id && item) manifest.items[*id] = std::move(*item);
  }
  return manifest;
}

}  // namespace quorrin
