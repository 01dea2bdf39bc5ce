#pragma once

#include "platform/queue.h"

namespace quorrin {

/// How long an exiting process waits for running work to leave the libraries that are about to go.
constexpr auto kExitGrace = 200ms;

/// Starts a detached thread that takes none of the app's signals. False when the system has none left.
bool startThread(const char* name, Work body);

/// Runs `work` and drops whatever it throws: nothing may unwind into a C library or end the app.
void runGuarded(const Work& work) noexcept;

}  // namespace quorrin
