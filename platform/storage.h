#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes.h"

namespace quorrin {

/// Named values that outlive the process. Safe to use from any thread, but every call may touch the
/// disk: keep it off the main thread.
class Store {
 public:
  virtual ~Store() = default;

  /// Nothing for a value that is missing or cannot be read.
  virtual std::optional<Bytes> read(std::string_view name) const = 0;
  /// All or nothing, even when the process is killed; no other value is touched.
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
