/*
 * Checks how the app's settings are built and then read by the rest of the SDK. The builder makes
 * values, and free functions turn their loosely written words and unset fields into definite ones.
 * Where a setting is missing or unknown, the tests fix which default takes its place.
 */
#include "sdk/public/configuration.h"

#include <gtest/gtest.h>
#include <quorrin/config_builder.h>

#include "testing/fakes/fake_host.h"

namespace quorrin {
namespace {

TEST(ConfigBuilderTest, BuildsIndependentValuesThatShareOnlyTheirProvider) {
  QuorrinConfigBuilder builder;
  builder.appKey("key").enableOfflineMode(true).serverTokenProvider(
      [calls = 0](const auto& done) mutable { done(std::to_string(++calls)); });
  const QuorrinConfig first = builder.build();
  // Offline mode and offline fallback are one setting under two names: switching one on or off
  // shows in the other. The first value was built earlier and must not change.
  const QuorrinConfig second = builder.offlineFallback(false).retryInterval(0).build();

  EXPECT_EQ(second.appKey(), "key");
  EXPECT_TRUE(first.offlineFallback());
  EXPECT_FALSE(second.enableOfflineMode);
  EXPECT_EQ(baseRetryDelay(first), 1000);
  // Zero is a real interval and is kept; the default of 1000 applies only to an unset one.
  EXPECT_EQ(baseRetryDelay(second), 0);

  std::optional<std::string> token;
  for (const auto& config : {first, second}) {
    tokenProvider(config)([&](const auto& answer) { token = answer; });
  }
  EXPECT_EQ(token, "2");
}

TEST(ConfigurationTest, TheExpiryHandlerIsAskedOnlyWithoutAProvider) {
  QuorrinConfig config("key");
  std::optional<std::string> token;
  const auto keep = [&](const auto& answer) { token = answer; };

  config.onServerTokenExpired = [](const auto& done) { done("handler"); };
  tokenProvider(config)(keep);
  EXPECT_EQ(token, "handler");

  // Both are set now, and the provider wins over the handler.
  config.serverTokenProvider = [](const auto& done) { done("provider"); };
  tokenProvider(config)(keep);
  EXPECT_EQ(token, "provider");
}

TEST(ConfigurationTest, WordsAreReadLooselyAndFallBackToTheirDefaults) {
  EXPECT_EQ(configuredRetryMode(" NEVER\t"), RetryMode::never);
  // Blanks and tabs around the word are dropped here but a line break is not, so this is an
  // unknown word and gives `legacy`.
  EXPECT_EQ(configuredRetryMode("auto\n"), RetryMode::legacy);
  EXPECT_EQ(normalizedBackoff({}, " Exponential "), Backoff::exponential);
  // An unknown backoff takes the default of its retry mode: exponential for "auto", fixed for
  // "never".
  EXPECT_EQ(normalizedBackoff("AUTO", "linear"), Backoff::exponential);
  EXPECT_EQ(normalizedBackoff("auto", "fixed"), Backoff::fixed);
  EXPECT_EQ(normalizedBackoff("never", {}), Backoff::fixed);
  EXPECT_EQ(normalizedRetryMode("often", true), RefreshPolicy::manual);
  EXPECT_EQ(normalizedRetryMode("often", false), RefreshPolicy::never);
  EXPECT_EQ(normalizedRetryMode("manual", false), RefreshPolicy::manual);
}

TEST(ConfigurationTest, ThePageGetsOnlyTheRetrySettingsThatWereSet) {
  EXPECT_EQ(retryConfiguration(QuorrinConfigBuilder().retryCount(9).build()), Json::object());
  EXPECT_EQ(retryConfiguration(QuorrinConfigBuilder().retry("odd").build()), Json({{"retry", "legacy"}}));
  EXPECT_EQ(
      retryConfiguration(
          QuorrinConfigBuilder().retry("Auto").retryInterval(-1).retryMax(2).retryBackoff("").build()),
      Json({{"retry", "auto"}, {"retryInterval", -1}, {"retryMax", 2}, {"retryBackoff", "exponential"}}));
}

TEST(ConfigurationTest, TheAppsLanguageWinsAsItIsThenTheDevicesThenEnglish) {
  FakeHost host;
  host.languages = {"zh-Hant-HK", "de"};
  EXPECT_EQ(resolvedLang(QuorrinConfigBuilder().lang(" xx_YY\n").build(), host), "xx_YY");
  EXPECT_EQ(resolvedLang(QuorrinConfigBuilder().lang(" ").build(), host), "zh-TW");
  // Only the device's first language is tried. It is unknown, so the answer is English although
  // German comes next in the list.
  host.languages = {"tlh", "de"};
  EXPECT_EQ(resolvedLang(QuorrinConfig("key"), host), "en");
}

}  // namespace
}  // namespace quorrin
