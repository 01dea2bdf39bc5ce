#include "tests/e2e/program.h"

#include <sys/wait.h>

#include <stdexcept>
#include <utility>

namespace quorrin {

// The time limit keeps a program that hangs from outliving its test.
Program::Program(const std::string& command) : output_(popen(("exec timeout 100 " + command).c_str(), "re")) {
  if (!output_) throw std::runtime_error("cannot start " + command);
}

Program::~Program() {
  if (output_) pclose(output_);
}

std::optional<std::string> Program::readLine() {
  std::string line;
  for (int c = std::fgetc(output_); c != '\n'; c = std::fgetc(output_)) {
    if (c == EOF) return std::nullopt;
    line += static_cast<char>(c);
  }
  return line;
}

int Program::exitStatus() {
  const int status = pclose(std::exchange(output_, nullptr));
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace quorrin
