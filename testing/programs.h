#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// Programs that a test process starts for itself, such as a display server. Main thread only.

namespace quorrin {

/// A program that ends when this process does, and with it whatever it started: by SIGTERM, then SIGKILL.
class ChildProgram {
 public:
  using Environment = std::vector<std::pair<std::string, std::string>>;

  /// `environment` adds to this process's variables or replaces them. What the program writes to the
  /// descriptor `into` goes to `output`; everything else it prints goes nowhere.
  explicit ChildProgram(std::vector<std::string> command, const Environment& environment = {},
                        int output = -1, int into = 1);

  const std::string& name() const { return name_; }
  pid_t id() const { return id_; }

  /// Returns once `isAtWork` holds. Throws, naming the program, when the program ends first or `limit`
  /// passes: the limit is generous, so that only a real fault reaches it.
  void waitUntil(const std::string& what, const std::function<bool()>& isAtWork,
                 std::chrono::seconds limit = std::chrono::seconds(30)) const;
  /// The first line that the program writes to the pipe `from`, without its end, on the same terms.
  std::string readLine(const std::string& what, int from,
                       std::chrono::seconds limit = std::chrono::seconds(30)) const;

 private:
  bool hasEnded() const;

  std::string name_;
  pid_t id_;
  mutable bool ended_ = false;
};

/// A new owner-only folder for a compositor's sockets, removed when this process ends, however it ends.
std::filesystem::path makeRuntimeDirectory();

}  // namespace quorrin
