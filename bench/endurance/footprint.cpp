#include "bench/endurance/footprint.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "testing/desktop.h"

namespace quorrin {
namespace {

namespace fs = std::filesystem;

int countEntries(const fs::path& folder) {
  return static_cast<int>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

double residentMiB() {
  double total = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> total >> resident;
  return resident * getpagesize() / (1 << 20);
}

}  // namespace

Footprint Footprint::measure() {
  return {quorrin::residentMiB(), countEntries("/proc/self/fd"), countEntries("/proc/self/task"),
          static_cast<int>(quorrin::webProcesses().size())};
}

}  // namespace quorrin
