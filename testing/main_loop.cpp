#include "testing/main_loop.h"

#include <glib.h>

namespace quorrin {

bool runMainLoopUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
  // What is waited for may come about on another thread, which does not wake the loop.
  constexpr guint kLookAgainMs = 10;
  const guint ticker = g_timeout_add(
      kLookAgainMs, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);

  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool isDone = done();
  while (!isDone && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, /*may_block=*/TRUE);
    isDone = done();
  }
  g_source_remove(ticker);
  return isDone;
}

}  // namespace quorrin
