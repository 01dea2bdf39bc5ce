#pragma once

#include <fmt/core.h>

#include <string>
#include <string_view>
#include <utility>

#include "platform/host.h"

namespace quorrin {

/// The lines that a configuration's `debug` flag turns on. A cheap value, safe to use from any thread.
class DebugLog {
 public:
  /// `prefix` is not copied.
  DebugLog(Host& host, bool enabled, std::string_view prefix = "[Quorrin] ")
      : host_(&host), enabled_(enabled), prefix_(prefix) {}

  bool isEnabled() const { return enabled_; }

  template <class... Args>
  void operator()(fmt::format_string<Args...> format, Args&&... args) const {
    if (enabled_) host_->print(std::string(prefix_) + fmt::format(format, std::forward<Args>(args)...));
  }

 private:
  Host* host_;
  bool enabled_;
  std::string_view prefix_;
};

}  // namespace quorrin
