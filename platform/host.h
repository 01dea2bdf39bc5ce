#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorrin {

/// The app that embeds the SDK. An empty text is unknown.
struct AppIdentity {
  std::string id;
  std::string name;
  std::string version;
  std::string build;
};

struct SystemVersion {
  int major = 0;
  int minor = 0;
  int patch = 0;
};

/// The operating system. An empty text is unknown.
struct SystemIdentity {
  /// Nothing where the system's version is not one of numbers, or where it has none.
  std::optional<SystemVersion> version;
  std::string kernelRelease;
  std::string machine;
  /// The version of the system's own networking framework, where it has one.
  std::string networkLibraryVersion;
};

/// Where resources may lie. An empty path is unknown.
struct ResourceFolders {
  std::filesystem::path app;
  std::filesystem::path appPlugIns;
  std::filesystem::path library;
  /// The name that this copy of the SDK was built under.
  std::string moduleName;
};

/// The process that the SDK lives in. Safe to use from any thread; every text is valid UTF-8.
class Host {
 public:
  virtual ~Host() = default;

  virtual AppIdentity app() const = 0;
  virtual SystemIdentity system() const = 0;
  /// May touch the disk: keep it off the main thread.
  virtual ResourceFolders resourceFolders() const = 0;

  /// The user's language tags, best first.
  virtual std::vector<std::string> preferredLanguages() const = 0;
  /// An environment variable that is set and not empty.
  virtual std::optional<std::string> environment(const char* name) const = 0;
  /// An upper-case UUID that stays the same for this app on this device, and tells nothing about either.
  /// May touch the disk: keep it off the main thread.
  virtual std::optional<std::string> vendorId() const = 0;

  /// Writes one line to standard output.
  virtual void print(std::string_view line) = 0;
  /// Writes one line to the system's log.
  virtual void systemLog(std::string_view line) = 0;
};

Host& systemHost();

}  // namespace quorrin
