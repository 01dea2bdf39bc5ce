#pragma once

#include <glib-object.h>

#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/linux/glib_owned.h"

namespace quorrin {

/// Handlers of GObject signals that are disconnected when this goes away.
class Connections {
 public:
  Connections() = default;
  Connections(const Connections&) = delete;
  Connections& operator=(const Connections&) = delete;
  ~Connections() { clear(); }

  /// `handler` takes as many of the signal's arguments as it needs, without the sender.
  void add(gpointer sender, const char* signal, auto handler, int flags = 0) {
    connect(sender, signal, std::function(std::move(handler)), flags);
  }

  void clear() {
    for (const auto& [sender, id] : std::exchange(handlers_, {})) {
      // A widget that was destroyed has dropped its handlers already.
      if (g_signal_handler_is_connected(sender.get(), id)) g_signal_handler_disconnect(sender.get(), id);
    }
  }

 private:
  template <class Result, class... Arguments>
  void connect(gpointer sender, const char* signal, std::function<Result(Arguments...)> handler, int flags) {
    using Handler = decltype(handler);
    using CResult = std::conditional_t<std::is_same_v<Result, bool>, gboolean, Result>;
    const auto call = +[](Handler* self, Arguments... arguments) -> CResult { return (*self)(arguments...); };
    const auto free = +[](gpointer self, GClosure*) { delete static_cast<Handler*>(self); };
    const gulong id = g_signal_connect_data(sender, signal, G_CALLBACK(call), new Handler(std::move(handler)),
                                            free, static_cast<GConnectFlags>(flags | G_CONNECT_SWAPPED));
    handlers_.emplace_back(OwnedObject<void>(g_object_ref(sender)), id);
  }

  std::vector<std::pair<OwnedObject<void>, gulong>> handlers_;
};

}  // namespace quorrin
