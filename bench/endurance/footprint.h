#pragma once

namespace quorrin {

/// What this process holds of the machine.
struct Footprint {
  static Footprint measure();
  /// The most that has been resident at once since the process began, or since the last `forgetPeak`.
  static double peakResidentMiB();
  static void forgetPeak();

  double residentMiB;
  /// What malloc has handed out and not yet been given back.
  double heapMiB;
  int files;
  int threads;
  int webProcesses;
};

}  // namespace quorrin
