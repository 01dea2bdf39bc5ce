#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/time.h"

namespace quorrin {

/// One request's walk over the API hosts, each at most once.
class HostOrder {
 public:
  /// Moves to the next host that may still be tried, and gives its index in `settings::kApiHosts`.
  std::optional<std::size_t> next();
  /// Whether `next` has another host to give.
  bool hasRemainingHost() const;
  /// The host at `index` timed out. The global hosts are reached the same way, so one that is out of
  /// reach rules out the others.
  void noteTimeout(std::size_t index);

 private:
  friend HostOrder tryOrder(std::size_t start);

  std::vector<std::size_t> untried_;
};

/// All API hosts from the index `start` upwards, wrapping at the end of the list.
HostOrder tryOrder(std::size_t start);

/// `hosts` turned so that `preferred` comes first; unchanged when it is not one of them.
std::vector<std::string> rotatedHosts(std::vector<std::string> hosts,
                                      const std::optional<std::string>& preferred);

/// The API host that answered last, which the captcha page then tries first. Safe to use from any thread.
class PreferredApiHost {
 public:
  static PreferredApiHost& shared();

  std::optional<std::string> get() const;
  void set(std::string host);

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> host_;
};

/// The preconnect under way to each API host, so that a burst of new API clients sends one. Safe to use
/// from any thread.
class PreconnectsUnderWay {
 public:
  static PreconnectsUnderWay& shared();

  /// Takes a preconnect to `host` as under way from `now` for `lasting`, unless one is already: false then.
  bool start(const std::string& host, Instant now, Duration lasting);

 private:
  std::mutex mutex_;
  std::map<std::string, Instant> ends_;
};

}  // namespace quorrin
