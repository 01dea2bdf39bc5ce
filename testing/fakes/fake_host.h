/*
 * Answers from public fields that a test sets, and keeps printed and logged lines in two separate
 * lists. Appending to either list takes the same mutex, so lines may come from several threads. A
 * test reads the lists without that lock, so it has to wait until the writers are done.
 */
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"

namespace quorrin {

/// A host whose facts a test sets, and whose output it reads.
class FakeHost final : public Host {
 public:
  AppIdentity appIdentity{"com.example.shop", "Shop", "3.1", "42"};
  SystemIdentity systemIdentity{
      .version = SystemVersion{17, 2, 0}, .kernelRelease = "23.2.0", .machine = "x86_64"};
  ResourceFolders folders{.moduleName = "Quorrin"};
  std::vector<std::string> languages{"en-US"};
  std::map<std::string, std::string> variables;
  std::optional<std::string> identifierForVendor = "6F9619FF-8B86-4011-B42D-00C04FC964FF";

  std::vector<std::string> printed;
  std::vector<std::string> logged;

  AppIdentity app() const override { return appIdentity; }
  SystemIdentity system() const override { return systemIdentity; }
  ResourceFolders resourceFolders() const override { return folders; }
  std::vector<std::string> preferredLanguages() const override { return languages; }
  std::optional<std::string> vendorId() const override { return identifierForVendor; }

  std::optional<std::string> environment(const char* name) const override {
    // The lookup builds a std::string from `name`, which therefore must not be null.
    const auto found = variables.find(name);
    // A variable that is set to an empty text counts as unset, just like one that is not in the
    // map.
    if (found == variables.end() || found->second.empty()) return std::nullopt;
    return found->second;
  }

  void print(std::string_view line) override { append(printed, line); }
  void systemLog(std::string_view line) override { append(logged, line); }

 private:
  void append(std::vector<std::string>& lines, std::string_view line) {
    const std::lock_guard lock(mutex_);
    // Copies the text, since the view may not outlive the call.
    lines.emplace_back(line);
  }

  std::mutex mutex_;
};

}  // namespace quorrin
