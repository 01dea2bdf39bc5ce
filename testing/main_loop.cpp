#include "testing/main_loop.h"

#include <glib.h>

namespace quorrin {

bool runMainLoopUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
  // What is waited for may come about on another thread, which does not wake the loop. The ticker
  // comes last, or with a slow `done` it would always be due, and nothing would ever be drawn.
  constexpr guint kLookAgainMs = 10;
  const guint ticker = g_timeout_add_full(
      G_PRIORITY_LOW, kLookAgainMs, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr, nullptr);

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
