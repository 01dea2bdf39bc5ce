#include "platform/task.h"

namespace quorrin {

Task<> sleepFor(Duration delay) {
  const TaskContext task = co_await currentTask();
  const Promise<> woken;
  const auto wake = [woken] { woken.resolve(); };
  const Timer timer = task.queue->postAfter(delay, wake);
  const std::stop_callback onCancel(task.stop, wake);

  co_await woken;
  timer.cancel();
  if (task.stop.stop_requested()) throw Cancelled();
}

}  // namespace quorrin
