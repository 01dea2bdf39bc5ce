// Starts the smallest GTK app, with and without the SDK linked, in turn on a private display, and prints a
// line for each pair: for the app without the SDK, then for the one with it, the milliseconds from its start
// to `main`, to its end, and its resident memory at `main` in MiB.
//
// usage: quorrin-start-up PAIRS

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "testing/virtual_display.h"

namespace {

struct Start {
  double untilMain = 0;
  double untilEnd = 0;
  double residentMiB = 0;
};

long long monotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

bool start(const char* program, Start& result) {
  int output[2];
  if (pipe(output) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, output[0]);

  const long long begin = monotonicNanoseconds();
  std::string clock = std::to_string(begin);
  char* arguments[] = {const_cast<char*>(program), clock.data(), nullptr};
  pid_t child = 0;
  const bool started = posix_spawn(&child, program, &actions, nullptr, arguments, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(output[1]);

  int status = 1;
  FILE* const told = fdopen(output[0], "r");
  const bool read = told && std::fscanf(told, "%lf %lf", &result.untilMain, &result.residentMiB) == 2;
  if (told) std::fclose(told);
  if (started) waitpid(child, &status, 0);
  result.untilEnd = static_cast<double>(monotonicNanoseconds() - begin) / 1e6;
  return started && read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  quorrin::VirtualDisplay::shared();
  for (int pair = std::atoi(argv[1]); pair > 0; --pair) {
    Start bare, linked;
    if (!start(QUORRIN_START_BARE, bare) || !start(QUORRIN_START_LINKED, linked)) return 1;
    std::printf("%.3f %.3f %.2f %.3f %.3f %.2f\n", bare.untilMain, bare.untilEnd, bare.residentMiB,
                linked.untilMain, linked.untilEnd, linked.residentMiB);
  }
  return 0;
}
