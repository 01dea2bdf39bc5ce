#pragma once

#include <memory>
#include <string>

#include "platform/promise.h"

namespace quorrin {

/// Whether the desktop asks apps for a dark style, which leaves the GTK 3 theme as it is. The settings portal
/// decides wherever one answers, as inside a sandbox it is the only one that can tell; GNOME's own setting
/// decides where none does, and until the portal has answered.
///
/// Desktop services can take a call and never answer, so all of it is read on a thread of its own and kept
/// current from their change signals; asking takes what is known at once. Safe to use from any thread.
class DesktopColorScheme {
 public:
  /// Starts reading from the session bus at `busAddress`, which may be empty for none. Returns at once.
  explicit DesktopColorScheme(const std::string& busAddress);
  /// Waits for its thread to let go of the bus and the settings.
  ~DesktopColorScheme();

  DesktopColorScheme(const DesktopColorScheme&) = delete;
  DesktopColorScheme& operator=(const DesktopColorScheme&) = delete;

  /// The desktop's session bus, from its first use on. That use makes GIO's settings backend, on the calling
  /// thread.
  static DesktopColorScheme& shared();

  /// What is known now, and light while nothing is. Until the portal has answered, it is asked again in the
  /// background, for the next time.
  bool prefersDark();

  /// Settles once every reading begun so far has ended, with an answer, a failure or at its time limit.
  Promise<> settled() const;

 private:
  class Reader;

  std::shared_ptr<Reader> reader_;
};

}  // namespace quorrin
