#include "bench/endurance/busy_cores.h"

#include <glib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorrin {
namespace {

/// In the child, before it runs the loop: however this process ends, the loop ends with it.
void endWithParent(gpointer) { prctl(PR_SET_PDEATHSIG, SIGKILL); }

}  // namespace

BusyCores::BusyCores() {
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  for (long started = 1; started < cores; ++started) {
    const char* arguments[] = {"sh", "-c", "while :; do :; done", nullptr};
    GPid loop = 0;
    // GLib closes every descriptor but the standard three in a child that it starts.
    constexpr auto kFlags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD);
    if (!g_spawn_async(nullptr, const_cast<char**>(arguments), nullptr, kFlags, endWithParent, nullptr, &loop,
                       nullptr)) {
      break;
    }
    loops_.push_back(loop);
  }
}

BusyCores::~BusyCores() {
  for (const pid_t loop : loops_) kill(loop, SIGKILL);
  for (const pid_t loop : loops_) waitpid(loop, nullptr, 0);
}

}  // namespace quorrin
