#pragma once

#include <gio/gio.h>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/glib_owned.h"

namespace quorrin {

/// The desktop's settings portal on a bus, in a thread of its own, with only its colour scheme. Main thread
/// only.
class FakePortal {
 public:
  /// Answers with `answer`, a floating "(v)", or keeps every call unanswered while that is null.
  FakePortal(const std::string& busAddress, GVariant* answer);
  ~FakePortal();

  /// Answers with `scheme` from now on, and tells those who listen that it has changed.
  void announce(guint32 scheme);
  /// The calls that it has taken and kept.
  std::size_t unanswered() const;

 private:
  using OwnedVariant = Owned<GVariant, g_variant_unref>;

  void serve(const std::string& busAddress);
  void take(GDBusMethodInvocation* call);

  const Owned<GMainContext, g_main_context_unref> context_{g_main_context_new()};
  const Owned<GMainLoop, g_main_loop_unref> loop_{g_main_loop_new(context_.get(), FALSE)};
  mutable std::mutex mutex_;
  std::condition_variable serving_;
  bool named_ = false;
  OwnedVariant answer_;
  OwnedObject<GDBusConnection> bus_;
  std::vector<OwnedObject<GDBusMethodInvocation>> unanswered_;
  std::thread thread_;
};

/// Answers of the portal: one for the colour scheme, and one as portals before ReadOne give it.
GVariant* portalScheme(guint32 value);
GVariant* wrappedPortalScheme(guint32 value);

}  // namespace quorrin
