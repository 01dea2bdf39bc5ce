#include "sdk/public/configuration.h"

#include "sdk/public/build_settings.h"
#include "sdk/public/native_strings.h"
#include "sdk/support/text.h"

namespace quorrin {
namespace {

std::string word(const std::optional<std::string>& setting) {
  return lowercased(trimBlanks(setting.value_or("")));
}

const char* toText(RetryMode mode) {
  return mode == RetryMode::automatic ? "auto" : mode == RetryMode::never ? "never" : "legacy";
}

const char* toText(Backoff backoff) { return backoff == Backoff::fixed ? "fixed" : "exponential"; }

}  // namespace

std::vector<std::string> QuorrinConfig::defaultApiServers() {
  return {settings::kApiHosts.begin(), settings::kApiHosts.end()};
}

std::vector<std::string> QuorrinConfig::defaultStaticServers() {
  return {settings::kStaticHosts.begin(), settings::kStaticHosts.end()};
}

std::string QuorrinConfig::apiServer() { return "https://" + std::string(settings::kApiHosts.front()); }

std::string QuorrinConfig::bundleId() const { return systemHost().app().id; }

std::string QuorrinConfig::resolvedLang() const { return quorrin::resolvedLang(*this, systemHost()); }

RetryMode configuredRetryMode(const std::optional<std::string>& retry) {
  const std::string mode = word(retry);
  if (mode == "auto") return RetryMode::automatic;
  if (mode == "never") return RetryMode::never;
  return RetryMode::legacy;
}

Backoff normalizedBackoff(const std::optional<std::string>& retry,
                          const std::optional<std::string>& backoff) {
  const std::string kind = word(backoff);
  if (kind == "fixed") return Backoff::fixed;
  if (kind == "exponential") return Backoff::exponential;
  return configuredRetryMode(retry) == RetryMode::automatic ? Backoff::exponential : Backoff::fixed;
}

RefreshPolicy normalizedRetryMode(const std::optional<std::string>& refreshExpired, bool allowManual) {
  const std::string policy = word(refreshExpired);
  if (policy == "auto") return RefreshPolicy::automatic;
  if (policy == "manual") return RefreshPolicy::manual;
  if (policy == "never") return RefreshPolicy::never;
  return allowManual ? RefreshPolicy::manual : RefreshPolicy::never;
}

std::int64_t baseRetryDelay(const QuorrinConfig& config) {
  return config.retryInterval.value_or(config.retryDelay);
}

Json retryConfiguration(const QuorrinConfig& config) {
  Json entries = Json::object();
  if (config.retry) entries["retry"] = toText(configuredRetryMode(config.retry));
  if (config.retryInterval) entries["retryInterval"] = *config.retryInterval;
  if (config.retryMax) entries["retryMax"] = *config.retryMax;
  if (config.retryBackoff) {
    entries["retryBackoff"] = toText(normalizedBackoff(config.retry, config.retryBackoff));
  }
  return entries;
}

const QuorrinTokenProvider& tokenProvider(const QuorrinConfig& config) {
  return config.serverTokenProvider ? config.serverTokenProvider : config.onServerTokenExpired;
}

bool allowsServerTokenRetry(const QuorrinConfig& config) {
  return tokenProvider(config) &&
         normalizedRetryMode(config.refreshExpired, /*allowManual=*/true) != RefreshPolicy::never;
}

std::string resolvedLang(const QuorrinConfig& config, const Host& host) {
  if (std::string lang = trimWhitespace(config.lang); !lang.empty()) return lang;
  return QuorrinNativeStrings::resolveLanguage(QuorrinNativeStrings::preferredLanguage(host)).value_or("en");
}

}  // namespace quorrin
