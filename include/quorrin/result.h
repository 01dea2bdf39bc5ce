#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace quorrin {

/// A verification that passed. An immutable value, safe to read from any thread.
class QuorrinResult {
 public:
  /// Stores the five values as they are.
  QuorrinResult(std::string passToken, std::string challengeId, std::int64_t ttl, bool isOffline,
                bool isClientOnly)
      : passToken_(std::move(passToken)),
        challengeId_(std::move(challengeId)),
        ttl_(ttl),
        isOffline_(isOffline),
        isClientOnly_(isClientOnly) {}

  /// The token for the app to hand to its own server, which must check it with the service.
  const std::string& passToken() const { return passToken_; }
  /// The service's id of the challenge, or an empty text.
  const std::string& challengeId() const { return challengeId_; }
  /// How many seconds the token stays valid.
  std::int64_t ttl() const { return ttl_; }
  /// The service could not be reached: the token is a bypass server's, or client-only.
  bool isOffline() const { return isOffline_; }
  /// No server could be reached: the token was made on this device and proves nothing.
  bool isClientOnly() const { return isClientOnly_; }

 private:
  std::string passToken_;
  std::string challengeId_;
  std::int64_t ttl_;
  bool isOffline_;
  bool isClientOnly_;
};

}  // namespace quorrin
