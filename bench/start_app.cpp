// The smallest GTK app: it starts GTK on the display and ends. Built twice, once linked to the shipped
// library, to show what linking the SDK costs an app before it has called it.
//
// Its one argument is the launcher's monotonic clock in nanoseconds, read just before it started this
// program. It prints the milliseconds from then to `main`, and its resident memory at `main` in MiB.

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>

#ifdef QUORRIN_LINKED
#include <quorrin/native.h>
#endif

namespace {

long long monotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

double residentMiB() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

}  // namespace

int main(int argc, char** argv) {
  const long long atMain = monotonicNanoseconds();
  const double resident = residentMiB();
  if (argc != 2) return 2;

  const double untilMain = static_cast<double>(atMain - std::atoll(argv[1])) / 1e6;
  std::printf("%.3f %.2f\n", untilMain, resident);
  std::fflush(stdout);
  if (!gtk_init_check(nullptr, nullptr)) return 1;
#ifdef QUORRIN_LINKED
  // An app that links the SDK calls it.
  if (!quorrin_get_version()) return 1;
#endif
  return 0;
}
