#pragma once

#include <quorrin/quorrin.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

namespace demo {

/// Writes delegate calls to standard output, for a person or as JSON lines.
class Printer {
 public:
  explicit Printer(bool asJson) : asJson_(asJson) {}

  /// Times are counted from here.
  void restartClock() { start_ = std::chrono::steady_clock::now(); }

  void print(const std::string& event) const;
  void print(const std::string& event, const quorrin::QuorrinResult& result) const;
  void print(const std::string& event, const quorrin::QuorrinError& error) const;

 private:
  void write(const std::string& event, const nlohmann::ordered_json& fields) const;

  bool asJson_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace demo
