#include "sdk/api/signed_bundle.h"

#include <utility>

namespace quorrin {

std::optional<QuorrinSignedBundle> QuorrinSignedBundle::fromJson(JsonView json) {
  auto manifest = json.nonEmptyText("manifest");
  auto sig = json.nonEmptyText("sig");
  auto kid = json.nonEmptyText("kid");
  if (!manifest || !sig || !kid) return std::nullopt;
  return QuorrinSignedBundle{std::move(*manifest), std::move(*sig), std::move(*kid)};
}

std::optional<QuorrinSignedBundle> QuorrinSignedBundle::fromStoredText(std::optional<std::string_view> text) {
  return fromJson(jsonDictionary(text));
}

std::optional<std::string> QuorrinSignedBundle::jsonText() const {
  return writeJson({{"manifest", manifest}, {"sig", sig}, {"kid", kid}});
}

}  // namespace quorrin
