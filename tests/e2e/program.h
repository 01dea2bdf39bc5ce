#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace quorrin {

/// A running shell command whose standard output a test reads.
class Program {
 public:
  explicit Program(const std::string& command);
  ~Program();

  /// Waits for the next line. Nothing at the end of the output.
  std::optional<std::string> readLine();
  /// Waits for the end. -1 when a signal brought it.
  int exitStatus();

 private:
  std::FILE* output_;
};

}  // namespace quorrin
