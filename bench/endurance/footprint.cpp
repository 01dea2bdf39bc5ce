#include "bench/endurance/footprint.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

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

/// A sandbox puts processes of its own in between, so this looks at every descendant.
int webProcessesUnder(const fs::path& process) {
  std::string name;
  std::ifstream(process / "comm") >> name;
  int count = name.starts_with("WebKitWeb");

  std::error_code gone;
  for (fs::directory_iterator thread(process / "task", gone); !gone && thread != end(thread);
       thread.increment(gone)) {
    std::ifstream children(thread->path() / "children");
    for (std::string child; children >> child;) count += webProcessesUnder("/proc/" + child);
  }
  return count;
}

}  // namespace

Footprint Footprint::measure() {
  return {quorrin::residentMiB(), countEntries("/proc/self/fd"), countEntries("/proc/self/task"),
          webProcessesUnder("/proc/self")};
}

}  // namespace quorrin
