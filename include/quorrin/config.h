#pragma once

#include <quorrin/export.h>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorrin {

/// The app's way to fetch a fresh server token: any function that takes a `Completion`.
///
/// The SDK calls it off the main thread and waits ten seconds for the completion, which may be called
/// from any thread. Only the first answer counts; an empty one, or an exception, means "no token".
/// Copies share the one function.
class QuorrinTokenProvider {
 public:
  /// Takes the new token, or nothing.
  using Completion = std::function<void(std::optional<std::string> token)>;

  /// No provider.
  QuorrinTokenProvider(std::nullptr_t = nullptr) {}

  /// A provider that calls `fetch`.
  template <class Function>
  requires(!std::same_as<Function, QuorrinTokenProvider> && std::invocable<Function&, Completion>)
      QuorrinTokenProvider(Function fetch)
      : fetch_(std::make_shared<std::function<void(Completion)>>(std::move(fetch))) {}

  /// Whether there is a provider.
  explicit operator bool() const { return fetch_ && *fetch_; }

  /// Calls the provider, which must be there.
  void operator()(Completion completion) const { (*fetch_)(std::move(completion)); }

 private:
  std::shared_ptr<std::function<void(Completion)>> fetch_;
};

/// The app's whole configuration of the SDK. A plain value without a lock: set its fields, or use
/// `QuorrinConfigBuilder`. Nothing is validated here; an odd value is clamped where it is used.
/// `QuorrinClient::initialize` keeps a copy, so a later change to this one has no effect.
class QUORRIN_API QuorrinConfig {
 public:
  /// The SDK's version.
  static constexpr std::string_view sdkVersion = "1.2.0";
  /// The version as the service knows it.
  static constexpr std::string_view sdkVersionTag = "ios-1.2.0";
  /// The platform as the service knows it.
  static constexpr std::string_view platform = "ios";
  /// The nominal width of a captcha, in points.
  static constexpr int captchaWidth = 340;
  /// The nominal height of a captcha, in points.
  static constexpr int captchaHeight = 280;

  /// The six API hosts of this build: three global ones, then three regional ones.
  static std::vector<std::string> defaultApiServers();
  /// The two static-content hosts of this build.
  static std::vector<std::string> defaultStaticServers();
  /// The origin of the first API host.
  static std::string apiServer();

  /// The default configuration for the app with this key.
  explicit QuorrinConfig(std::string appKey) : appKey_(std::move(appKey)) {}

  /// The app's key at the service.
  const std::string& appKey() const { return appKey_; }

  /// What the user is about to do, such as "login".
  std::string action = "default";
  /// The account that the action is for.
  std::optional<std::string> account;
  /// The language of the dialog and of the service's messages. Empty: the device's.
  std::string lang;
  /// "light", "dark", or "auto" to follow the presenter.
  std::string theme = "auto";
  /// Kept with the rest; the SDK does not show it.
  std::optional<std::string> title;
  /// The longest that one request may take, in milliseconds. Zero or less: only the SDK's own limits apply.
  std::int64_t timeout = 10000;
  /// Prints what the SDK does to standard output.
  bool debug = false;
  /// Asks the service for one type of challenge.
  std::optional<std::string> forceType;
  /// Asks the service for one difficulty.
  std::optional<std::string> forceDifficulty;
  /// Lets the page offer an audio challenge.
  bool enableVoice = true;
  /// Attempts on each API host, unless `retryMax` is set.
  std::int64_t retryCount = 3;
  /// Milliseconds between attempts, unless `retryInterval` is set.
  std::int64_t retryDelay = 1000;
  /// Shows the local page with the service's signed bundle. False: the hosted page.
  bool useLocalHtml = true;
  /// Falls back to the bypass servers, and then to a client-only token, when the service is unreachable.
  bool enableOfflineMode = false;
  /// Opens a connection and starts a web process at initialisation, so that verifying is quicker.
  bool prewarm = true;
  /// Base URLs of bypass servers, in the order to try them. Absent or empty: the built-in ones.
  std::optional<std::vector<std::string>> bypassServers;
  /// A token from the app's own server, where the service asks for one.
  std::optional<std::string> serverToken;
  /// Fetches a new server token when there is no `serverTokenProvider`.
  QuorrinTokenProvider onServerTokenExpired;
  /// A click outside the card closes the dialog.
  bool maskClosable = false;
  /// "spinner", "ring", "dots" or "none".
  std::string loadingStyle = "spinner";
  /// The indicator's colour as RRGGBB or RRGGBBAA, with an optional "#". Absent: white.
  std::optional<std::string> loadingColor;
  /// "small", "medium" or "large".
  std::string loadingSize = "medium";
  /// Milliseconds before the indicator shows, from 0 to 5000.
  std::int64_t loadingDelay = 300;
  /// The card's corner radius, in points.
  double cornerRadius = 12.0;
  /// "auto" also retries once after a rate limit; "never" tries each host once. Anything else: "legacy".
  std::optional<std::string> retry;
  /// "fixed" or "exponential". Absent: exponential when `retry` is "auto", else fixed.
  std::optional<std::string> retryBackoff;
  /// When to ask for a new server token: "manual" after a refusal, "auto" also before a token would be
  /// used twice, or "never". Absent: "manual".
  std::optional<std::string> refreshExpired;
  /// Fetches a new server token.
  QuorrinTokenProvider serverTokenProvider;
  /// Replaces `retryDelay`, and is handed to the page.
  std::optional<std::int64_t> retryInterval;
  /// Replaces `retryCount`, and is handed to the page.
  std::optional<std::int64_t> retryMax;

  /// Another name for `enableOfflineMode`.
  bool offlineFallback() const { return enableOfflineMode; }
  /// Sets `enableOfflineMode`.
  void setOfflineFallback(bool enabled) { enableOfflineMode = enabled; }

  /// The same as `defaultApiServers`.
  std::vector<std::string> apiServers() const { return defaultApiServers(); }
  /// The same as `defaultStaticServers`.
  std::vector<std::string> staticServers() const { return defaultStaticServers(); }
  /// The app's identifier, or an empty text.
  std::string bundleId() const;
  /// `lang` without the white space around it; else the device's language when supported; else "en".
  std::string resolvedLang() const;
  /// The same as `captchaWidth`.
  int width() const { return captchaWidth; }
  /// The same as `captchaHeight`.
  int height() const { return captchaHeight; }
  /// The page always offers a way to close.
  bool showClose() const { return true; }
  /// The page always offers a way to refresh.
  bool showRefresh() const { return true; }

 private:
  friend class QuorrinConfigBuilder;

  std::string appKey_;
};

}  // namespace quorrin
