#pragma once

namespace quorrin {

/// What this process holds of the machine.
struct Footprint {
  static Footprint measure();

  double residentMiB;
  int files;
  int threads;
  int webProcesses;
};

}  // namespace quorrin
