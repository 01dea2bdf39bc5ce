#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "platform/keychain.h"
#include "platform/storage.h"

namespace quorrin {

/// `name` in plain ASCII, fit to be one step of a path. No two names give the same text.
std::string escapedName(std::string_view name);

/// One owner-only file for each value, so that writers, in any process, never undo each other's work. The
/// folder is made by the first write.
class FolderStore final : public Store {
 public:
  explicit FolderStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

  /// Like `read`, but tells a missing value from an unreadable one.
  KeychainRead<Bytes> find(std::string_view name) const;

  std::optional<Bytes> read(std::string_view name) const override;
  bool write(std::string_view name, ByteView value) override;
  void remove(std::string_view name) override;
  std::vector<std::string> names() const override;

 private:
  std::filesystem::path fileFor(std::string_view name) const;
  void removeLeftovers() const;

  std::filesystem::path folder_;
};

}  // namespace quorrin
