/*
 * Turns a stop request into a thrown `Cancelled`, on demand or during a wait.
 */
#include "platform/task.h"

namespace quorrin {

Task<> checkCancellation() {
  const TaskContext& task = co_await currentTask();
  if (task.stop.stop_requested()) throw Cancelled();
}

Task<> sleepFor(Duration delay) {
  const TaskContext task = co_await currentTask();
  const Promise<> woken;
  const auto wake = [woken] { woken.resolve(); };
  const Timer timer = task.queue->postAfter(delay, wake);
  // An earlier stop request runs `wake` right here, without waiting for the timer.
  const std::stop_callback onCancel(task.stop, wake);

  co_await woken;
  timer.cancel();
  co_await checkCancellation();
}

}  // namespace quorrin
