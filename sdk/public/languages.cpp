#include <algorithm>
#include <utility>

#include "sdk/public/native_strings.h"
#include "sdk/public/string_table.h"
#include "sdk/support/text.h"
#include "sdk/support/word_set.h"

namespace quorrin {
namespace {

constexpr std::pair<std::string_view, std::string_view> kLanguageAliases[] = {
    {"iw", "he"}, {"in", "id"}, {"nb", "no"}, {"nn", "no"}, {"tl", "fil"}};

constexpr WordSet kTraditionalChineseMarkers{"tw", "hk", "mo", "hant"};

const Translation* findTranslation(std::string_view language) {
  const auto* found = std::ranges::find(kStringTable, language, &Translation::language);
  return found == kStringTable.end() ? nullptr : found;
}

/// "pt_BR.UTF-8" as "pt" and "br".
std::vector<std::string> subtagsOf(std::string_view tag) {
  const std::string trimmed = trimWhitespace(tag);
  const std::string bare = trimmed.substr(0, trimmed.find_first_of(".@"));
  return split(lowercased(replaceAll(bare, "_", "-")), '-', EmptyPieces::drop);
}

}  // namespace

std::string QuorrinNativeStrings::preferredLanguage(const Host& host) {
  const auto languages = host.preferredLanguages();
  return languages.empty() ? "" : languages.front();
}

std::optional<std::string> QuorrinNativeStrings::resolveLanguage(std::string_view tag) {
  const auto subtags = subtagsOf(tag);
  if (subtags.empty()) return std::nullopt;

  // Chinese and Portuguese are the only languages with more than one translation.
  std::string_view primary = subtags.front();
  if (primary == "zh") {
    const auto isTraditional = [](const auto& subtag) { return kTraditionalChineseMarkers.contains(subtag); };
    return std::ranges::any_of(subtags, isTraditional) ? "zh-TW" : "zh-CN";
  }
  if (primary == "pt") return std::ranges::count(subtags, "br") > 0 ? "pt-BR" : "pt";

  for (const auto& [alias, language] : kLanguageAliases) {
    if (primary == alias) primary = language;
  }
  return findTranslation(primary) ? std::optional<std::string>(primary) : std::nullopt;
}

QuorrinNativeStrings QuorrinNativeStrings::forLanguage(std::string_view tag) {
  return findTranslation(resolveLanguage(tag).value_or("en"))->strings;
}

}  // namespace quorrin
