// A GTK app on WebKitGTK alone, which makes one web view in a turn of its main loop and loads an empty page
// in it. It prints the longest that anything held its main loop, in milliseconds, from that turn until two
// seconds later: the least that WebKit itself costs an app's main loop.

#include <webkit2/webkit2.h>

#include <iostream>

#include "bench/main_loop_turns.h"
#include "testing/desktop.h"

int main() {
  using namespace std::chrono_literals;
  const quorrin::AppWindow app;
  quorrin::longestTurnFor(500ms);

  GtkWidget* view = nullptr;
  g_idle_add_once(
      [](gpointer made) {
        auto& made_ = *static_cast<GtkWidget**>(made);
        made_ = GTK_WIDGET(g_object_ref_sink(webkit_web_view_new()));
        webkit_web_view_load_html(WEBKIT_WEB_VIEW(made_), "<!doctype html><body></body>", nullptr);
      },
      &view);
  const auto longestTurn = quorrin::longestTurnFor(2s);
  if (!view) return 1;
  std::cout << longestTurn.count() << '\n';
  gtk_widget_destroy(view);
  g_object_unref(view);
}
