#include "platform/linux/thread.h"

#include <pthread.h>

#include <csignal>
#include <thread>
#include <utility>

namespace quorrin {
namespace {

/// A new thread inherits its creator's signal mask, so this is held while one is made.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t blocked;
    sigfillset(&blocked);
    // Faults must still reach the app's crash reporter.
    for (const int fault : {SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGSYS, SIGTRAP}) {
      sigdelset(&blocked, fault);
    }
    pthread_sigmask(SIG_BLOCK, &blocked, &previous_);
  }

  ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_{};
};

}  // namespace

bool startThread(const char* name, Work body) {
  const SignalsBlocked blocked;
  try {
    std::thread([name, body = std::move(body)] {
      pthread_setname_np(pthread_self(), name);
      runGuarded(body);
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void runGuarded(const Work& work) noexcept {
  try {
    work();
  } catch (...) {
  }
}

}  // namespace quorrin
