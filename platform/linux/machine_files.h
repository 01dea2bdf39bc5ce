#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/facts.h"
#include "platform/host.h"

namespace quorrin {

/// The facts that the kernel and the distribution publish as files. Every text is valid UTF-8.
class MachineFiles {
 public:
  explicit MachineFiles(std::filesystem::path root = "/") : root_(std::move(root)) {}

  std::optional<std::string> model() const;
  std::optional<std::string> board() const;
  std::optional<std::string> processor() const;
  /// The first graphics card, by its name in the distribution's list of PCI devices.
  std::optional<std::string> gpuName() const;
  /// The machine's own battery, not that of a mouse or a headset.
  std::optional<Battery> battery() const;
  /// The system's zone, which a process may override.
  std::optional<std::string> timeZone() const;
  /// The distribution's version, where it is one of numbers: "22.04" is 22.4.
  std::optional<SystemVersion> systemVersion() const;

  bool isWireless(std::string_view interface) const;
  /// Says in `path` which kinds of interface carry the preferred default routes.
  void markDefaultRoutes(NetworkPath& path) const;

 private:
  std::filesystem::path root_;
};

/// "Europe/Paris" for that name itself and for the path of its file.
std::string zoneName(std::string_view nameOrPath);

}  // namespace quorrin
