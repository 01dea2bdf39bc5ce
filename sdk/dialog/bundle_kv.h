#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/storage.h"

namespace quorrin {

/// The few strings that the bundle store keeps from one launch to the next. Safe to use from any thread.
class QuorrinBundleKV {
 public:
  virtual ~QuorrinBundleKV() = default;

  /// Nothing for a key that was never written, or cannot be read.
  virtual std::optional<std::string> string(std::string_view key) const = 0;
  virtual void setString(std::string_view key, const std::string& value) = 0;
};

/// The strings in a user-defaults suite of their own.
class QuorrinUserDefaultsKV final : public QuorrinBundleKV {
 public:
  explicit QuorrinUserDefaultsKV(Storage& storage);

  std::optional<std::string> string(std::string_view key) const override;
  void setString(std::string_view key, const std::string& value) override;

 private:
  Store& defaults_;
};

}  // namespace quorrin
