#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes.h"

namespace quorrin {

/// The most that one stored value may hold. The SDK's largest, a file of its page bundle, is 8 MiB.
constexpr std::size_t kMaxStoredValueSize = 16 << 20;

/// Named values that outlive the process. Safe to use from any thread, but every call may touch the
/// disk: keep it off the main thread.
class Store {
 public:
  virtual ~Store() = default;

  /// Nothing for a value that is missing or cannot be read, and soon: whatever stands in its place.
  virtual std::optional<Bytes> read(std::string_view name) const = 0;
  /// All or nothing, even when the process is killed; no other value is touched. False for a value larger
  /// than `kMaxStoredValueSize`.
  virtual bool write(std::string_view name, ByteView value) = 0;
  virtual void remove(std::string_view name) = 0;
  virtual std::vector<std::string> names() const = 0;
};

/// The app's own storage. Nothing secret belongs here. Safe to use from any thread.
class Storage {
 public:
  virtual ~Storage() = default;

  /// The app's user defaults: the standard ones, or a suite of their own.
  virtual Store& defaults(std::string_view suite = "standard") = 0;
  /// The files of one folder in the app's application support folder.
  virtual Store& supportFolder(std::string_view folder) = 0;
};

Storage& systemStorage();

}  // namespace quorrin
