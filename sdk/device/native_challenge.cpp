#include "sdk/device/native_challenge.h"

#include <quorrin/native.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "sdk/support/deadline.h"
#include "sdk/support/text.h"

namespace quorrin::QuorrinNativeChallenge {
namespace {

constexpr std::int64_t kEnvelopeVersion = 2;
constexpr std::size_t kMaxVersionLength = 32;
constexpr std::size_t kMaxCapsLength = 1024;
constexpr std::size_t kMaxCapCount = 32;
constexpr std::size_t kMaxCapLength = 32;

constexpr std::string_view kCapCharacters = "abcdefghijklmnopqrstuvwxyz0123456789_";

bool isCap(std::string_view text) {
  return !text.empty() && text.size() <= kMaxCapLength && consistsOf(text, kCapCharacters);
}

void appendOnce(std::vector<std::string>& list, std::string item) {
  if (std::ranges::find(list, item) == list.end()) list.push_back(std::move(item));
}

/// "nchal_rc_v1" as "nchal_rc@1". Nothing for a capability that is not a versioned challenge.
std::optional<std::string> challengeCapability(std::string_view item) {
  constexpr std::string_view kVersionMark = "_v";
  const std::string cap = trimBlanks(item);
  const std::size_t mark = cap.rfind(kVersionMark);
  if (!cap.starts_with("nchal") || mark == std::string::npos) return std::nullopt;

  const std::string name = cap.substr(0, mark);
  const std::string version = cap.substr(mark + kVersionMark.size());
  if (version.empty() || !consistsOf(version, "0123456789") || !consistsOf(name, kCapCharacters)) {
    return std::nullopt;
  }
  return name + "@" + version;
}

std::optional<std::string> parseVersion(std::string_view text) {
  if (text.empty() || text.size() > kMaxVersionLength) return std::nullopt;
  return std::string(text);
}

Json describeLibrary() {
  Json info = Json::object();
  if (const auto& version = nativeLibraryVersion()) info["native_lib_version"] = *version;
  if (const auto& caps = nativeLibraryCaps()) info["native_lib_caps"] = *caps;
  return info;
}

}  // namespace

std::optional<Issued> Issued::parse(JsonView value) {
  auto json = value.integer("v") == kEnvelopeVersion ? writeJson(*value) : std::nullopt;
  return json ? std::optional(Issued{std::move(*json)}) : std::nullopt;
}

std::optional<std::string> nativeResponder(const std::string& request, const std::string& context) {
  char* text = nullptr;
  quorrin_nchal_respond(request.c_str(), context.c_str(), &text);
  const std::unique_ptr<char, decltype(&quorrin_free_string)> reply(text, quorrin_free_string);
  return reply ? std::optional<std::string>(reply.get()) : std::nullopt;
}

Promise<std::optional<Json>> respond(Runtime& runtime, Issued issued, std::string context, Duration limit,
                                     Responder responder) {
  auto work = [responder = std::move(responder), issued = std::move(issued), context = std::move(context)] {
    return jsonDictionary(responder(issued.json, context));
  };
  return withDeadline(runtime, limit, runOn(runtime.background(), std::move(work)));
}

std::optional<std::vector<std::string>> parseCaps(std::string_view text) {
  if (text.empty() || text.size() > kMaxCapsLength) return std::nullopt;
  const auto pieces = split(text, ',', EmptyPieces::keep);
  if (pieces.size() > kMaxCapCount || !std::ranges::all_of(pieces, isCap)) return std::nullopt;

  std::vector<std::string> caps;
  for (const auto& piece : pieces) appendOnce(caps, piece);
  return caps;
}

const std::optional<std::string>& nativeLibraryVersion() {
  static const auto& version = *new auto(parseVersion(quorrin_get_version()));
  return version;
}

const std::optional<std::vector<std::string>>& nativeLibraryCaps() {
  static const auto& caps = *new auto(parseCaps(quorrin_get_caps()));
  return caps;
}

const Json& nativeLibraryInfo() {
  static const auto& info = *new Json(describeLibrary());
  return info;
}

std::vector<std::string> capabilities(const std::optional<std::vector<std::string>>& caps) {
  std::vector<std::string> challenges;
  if (!caps) return challenges;
  for (const auto& cap : *caps) {
    if (auto challenge = challengeCapability(cap)) appendOnce(challenges, std::move(*challenge));
  }
  return challenges;
}

}  // namespace quorrin::QuorrinNativeChallenge
