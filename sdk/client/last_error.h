#pragma once

#include <quorrin/error.h>

#include <mutex>
#include <optional>
#include <utility>

namespace quorrin {

/// The one piece of the client's state that any thread may read.
class LastError {
 public:
  std::optional<QuorrinError> get() const {
    const std::lock_guard lock(mutex_);
    return error_;
  }

  void set(std::optional<QuorrinError> error) {
    const std::lock_guard lock(mutex_);
    error_ = std::move(error);
  }

 private:
  mutable std::mutex mutex_;
  std::optional<QuorrinError> error_;
};

}  // namespace quorrin
