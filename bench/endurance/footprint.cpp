/*
 * Reads the process's own figures from /proc and malloc, with a peak that the kernel keeps between
 * calls.
 */
#include "bench/endurance/footprint.h"

#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/desktop.h"

namespace quorrin {
namespace {

namespace fs = std::filesystem;

// For /proc/self/fd the count includes the descriptor that the iterator itself opens, which
// cancels out between two footprints.
int countEntries(const fs::path& folder) {
  return static_cast<int>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// The second figure is in pages: 25,600 pages of 4,096 bytes make 100 MiB.
double residentMiB() {
  double total = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> total >> resident;
  return resident * getpagesize() / (1 << 20);
}

// Adds the blocks that malloc maps on their own to those in its arenas.
double heapMiB() {
  const struct mallinfo2 heap = mallinfo2();
  return static_cast<double>(heap.uordblks + heap.hblkhd) / (1 << 20);
}

}  // namespace

double Footprint::peakResidentMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // In kB.
    if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024;
  }
  // Reached only when the status has no such line.
  return 0;
}

void Footprint::forgetPeak() {
  // The kernel's own way of starting the high-water mark again from what is resident now.
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Unqualified, `residentMiB` and `heapMiB` would name the struct's fields.
Footprint Footprint::measure() {
  return {quorrin::residentMiB(), quorrin::heapMiB(), countEntries("/proc/self/fd"),
          countEntries("/proc/self/task"), static_cast<int>(quorrin::webProcesses().size())};
}

}  // namespace quorrin
