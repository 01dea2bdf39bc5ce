#pragma once

#include <quorrin/config.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorrin {

/// Makes a `QuorrinConfig` in one expression:
///
///     QuorrinConfigBuilder().appKey("my-key").action("login").build()
///
/// It starts from the defaults of `QuorrinConfig`, with an empty app key. It holds no lock: use it on one
/// thread at a time.
class QuorrinConfigBuilder {
  using Builder = QuorrinConfigBuilder;
  using Text = std::string;
  using OptionalText = std::optional<std::string>;
  using OptionalList = std::optional<std::vector<std::string>>;

 public:
  /// @name Setters
  /// Each stores the `QuorrinConfig` setting of its own name, unchecked, and returns this builder.
  /// @{
  Builder& appKey(Text value) { return set(config_.appKey_, value); }
  Builder& action(Text value) { return set(config_.action, value); }
  Builder& account(OptionalText value) { return set(config_.account, value); }
  Builder& lang(Text value) { return set(config_.lang, value); }
  Builder& theme(Text value) { return set(config_.theme, value); }
  Builder& title(OptionalText value) { return set(config_.title, value); }
  Builder& timeout(std::int64_t value) { return set(config_.timeout, value); }
  Builder& debug(bool value) { return set(config_.debug, value); }
  Builder& forceType(OptionalText value) { return set(config_.forceType, value); }
  Builder& forceDifficulty(OptionalText value) { return set(config_.forceDifficulty, value); }
  Builder& enableVoice(bool value) { return set(config_.enableVoice, value); }
  Builder& retryCount(std::int64_t value) { return set(config_.retryCount, value); }
  Builder& retryDelay(std::int64_t value) { return set(config_.retryDelay, value); }
  Builder& useLocalHtml(bool value) { return set(config_.useLocalHtml, value); }
  Builder& enableOfflineMode(bool value) { return set(config_.enableOfflineMode, value); }
  Builder& prewarm(bool value) { return set(config_.prewarm, value); }
  Builder& cornerRadius(double value) { return set(config_.cornerRadius, value); }
  Builder& bypassServers(OptionalList value) { return set(config_.bypassServers, value); }
  Builder& serverToken(OptionalText value) { return set(config_.serverToken, value); }
  Builder& onServerTokenExpired(QuorrinTokenProvider value) {
    return set(config_.onServerTokenExpired, value);
  }
  Builder& loadingStyle(Text value) { return set(config_.loadingStyle, value); }
  Builder& loadingColor(OptionalText value) { return set(config_.loadingColor, value); }
  Builder& loadingSize(Text value) { return set(config_.loadingSize, value); }
  Builder& loadingDelay(std::int64_t value) { return set(config_.loadingDelay, value); }
  Builder& maskClosable(bool value) { return set(config_.maskClosable, value); }
  Builder& retry(Text value) { return set(config_.retry, value); }
  Builder& retryInterval(std::int64_t value) { return set(config_.retryInterval, value); }
  Builder& retryMax(std::int64_t value) { return set(config_.retryMax, value); }
  Builder& retryBackoff(OptionalText value) { return set(config_.retryBackoff, value); }
  Builder& offlineFallback(bool value) { return set(config_.enableOfflineMode, value); }
  Builder& refreshExpired(OptionalText value) { return set(config_.refreshExpired, value); }
  Builder& serverTokenProvider(QuorrinTokenProvider value) { return set(config_.serverTokenProvider, value); }
  /// @}

  /// An independent copy of the settings so far. The builder can go on being used.
  QuorrinConfig build() const { return config_; }

 private:
  template <class Field, class Value>
  Builder& set(Field& field, Value& value) {
    field = std::move(value);
    return *this;
  }

  QuorrinConfig config_{""};
};

}  // namespace quorrin
