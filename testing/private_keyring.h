#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "testing/temporary_folder.h"

namespace quorrin {

/// A session bus of its own with a real gnome-keyring on it, both gone with this object. Nothing of the
/// desktop that the tests run on is used or touched. Main thread only.
class PrivateKeyring {
 public:
  enum class State { unlocked, locked, absent };

  explicit PrivateKeyring(State state = State::unlocked);
  ~PrivateKeyring();

  /// The value for DBUS_SESSION_BUS_ADDRESS.
  const std::string& busAddress() const { return busAddress_; }

  /// Ends the keyring's process and, unless it is to be absent, starts another on the same secrets.
  void restart(State state);

  /// Leaves the process there, but answering nothing.
  void freezeKeyring() const;
  void freezeBus() const;
  void killBus();

 private:
  void startBus();
  void startKeyring(bool unlocked);
  void waitUntilKeyringIsOnBus(bool expected) const;
  pid_t launch(std::vector<std::string> command, const std::string& input, int output) const;

  TemporaryFolder home_;
  std::string busAddress_;
  pid_t bus_ = 0;
  pid_t keyring_ = 0;
};

}  // namespace quorrin
