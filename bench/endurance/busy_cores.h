#pragma once

#include <sys/types.h>

#include <vector>

namespace quorrin {

/// Keeps every core of the machine but one busy, for as long as it lives, with processes that only loop.
/// They share none of this process's descriptors, so they keep none of its connections open.
class BusyCores {
 public:
  BusyCores();
  BusyCores(const BusyCores&) = delete;
  BusyCores& operator=(const BusyCores&) = delete;
  /// Ends the loops, and returns once each has gone.
  ~BusyCores();

  int count() const { return static_cast<int>(loops_.size()); }

 private:
  std::vector<pid_t> loops_;
};

}  // namespace quorrin
