#include "sdk/api/user_agent.h"

#include <fmt/core.h>
#include <quorrin/config.h>

#include <algorithm>
#include <optional>

#include "sdk/support/text.h"
#include "sdk/support/url.h"

namespace quorrin {
namespace {

constexpr std::string_view kAllowedInUrlPath = "!$&'()*+,/:=@";

/// `prefix`, `value` and the blank before the next token; nothing for an unknown value.
std::string token(std::string_view prefix, std::string_view value) {
  return value.empty() ? "" : fmt::format("{}{} ", prefix, value);
}

std::string applicationToken(const AppIdentity& app) {
  if (app.name.empty()) return "";
  const std::string version = app.build.empty() ? " (unknown version)" : "/" + app.build;
  return token(percentEncoded(app.name, kAllowedInUrlPath), version);
}

/// " 17.0" or " 16.4.1", to follow the platform's name; nothing for an unknown version.
std::string versionText(const std::optional<SystemVersion>& version) {
  if (!version) return "";
  const std::string text = fmt::format(" {}.{}", version->major, version->minor);
  return version->patch > 0 ? fmt::format("{}.{}", text, version->patch) : text;
}

/// Without whatever would end the token, the list or the header.
std::string cleanedModel(std::string model) {
  const auto isDelimiter = [](char c) { return contains(";()\r\n", {&c, 1}); };
  std::ranges::replace_if(model, isDelimiter, ' ');
  return trimBlanks(model);
}

std::string sdkPart(const Host& host, const SystemIdentity& system) {
  const std::string model =
      cleanedModel(host.environment("SIMULATOR_MODEL_IDENTIFIER").value_or(system.machine));
  return fmt::format("Quorrin/{} ({}{}; {}x64)", QuorrinConfig::sdkVersion, QuorrinConfig::platform,
                     versionText(system.version), model.empty() ? "" : model + "; ");
}

}  // namespace

std::string userAgent(const Host& host) {
  const SystemIdentity system = host.system();
  return applicationToken(host.app()) + token("CFNetwork/", system.networkLibraryVersion) +
         token("Darwin/", system.kernelRelease) + sdkPart(host, system);
}

}  // namespace quorrin
