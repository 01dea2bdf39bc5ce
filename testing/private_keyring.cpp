/*
 * Runs dbus-daemon and gnome-keyring-daemon in a temporary home folder, as processes that a test
 * can restart, freeze or kill. `launch` starts both with their input taken from a file. The bus
 * must be up before the keyring starts: it is ready once it has printed its address, the keyring
 * once its name is on the bus. A process id of 0 means that there is no such process, and `stop`
 * and `freeze` then do nothing.
 */
#include "testing/private_keyring.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <utility>

#include "platform/linux/glib_owned.h"
#include "testing/main_loop.h"

namespace quorrin {
namespace {

/// It names no service folders, so the bus starts nothing by itself: no keyring, and no prompter.
std::string busConfiguration(const std::string& address) {
  return "<busconfig><type>session</type><listen>" + address +
         R"(</listen><auth>EXTERNAL</auth><policy context="default"><allow own="*"/>)"
         R"(<allow send_destination="*"/><allow receive_sender="*"/></policy></busconfig>)";
}

// Ends with a null, as execvpe requires. The pointers lead into `texts`, which must outlive them
// unchanged.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// SIGKILL also ends a process that `freeze` has stopped. The id becomes 0 as the process is
// reaped, so a second call cannot signal an id that the system has given to another.
void stop(pid_t& process) {
  if (process <= 0) return;
  kill(process, SIGKILL);
  waitpid(std::exchange(process, 0), nullptr, 0);
}

void freeze(pid_t process) {
  if (process <= 0) return;
  kill(process, SIGSTOP);
  // WUNTRACED makes this return once the process has stopped, so the freeze is in force when the
  // caller goes on.
  waitpid(process, nullptr, WUNTRACED);
}

}  // namespace

PrivateKeyring::PrivateKeyring(State state) : busAddress_("unix:path=" + (home_.path() / "bus").string()) {
  startBus();
  // The first unlocking makes the default keyring.
  if (state != State::absent) startKeyring(/*unlocked=*/true);
  // The keyring just made stays in `home_`, and the second daemon, started without --unlock, finds
  // it locked.
  if (state == State::locked) restart(state);
}

PrivateKeyring::~PrivateKeyring() {
  stop(keyring_);
  stop(bus_);
}

void PrivateKeyring::restart(State state) {
  stop(keyring_);
  // The old name must leave the bus first, or startKeyring could take it for the new daemon's.
  waitUntilKeyringIsOnBus(false);
  if (state != State::absent) startKeyring(state == State::unlocked);
}

void PrivateKeyring::freezeKeyring() const { freeze(keyring_); }

void PrivateKeyring::freezeBus() const { freeze(bus_); }

void PrivateKeyring::killBus() { stop(bus_); }

void PrivateKeyring::startBus() {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("No pipe for dbus-daemon");
  const std::string configuration = home_.path() / "bus.conf";
  std::ofstream(configuration) << busConfiguration(busAddress_);
  bus_ =
      launch({"dbus-daemon", "--nofork", "--print-address", "--config-file=" + configuration}, "", ready[1]);
  // Without this copy, a daemon that ends early also ends the pipe, and the loop below stops
  // without a newline.
  close(ready[1]);

  char last = 0;
  while (read(ready[0], &last, 1) == 1 && last != '\n') continue;
  close(ready[0]);
  if (last != '\n') throw std::runtime_error("dbus-daemon did not start");
}

void PrivateKeyring::startKeyring(bool unlocked) {
  std::vector<std::string> command = {"gnome-keyring-daemon", "--foreground", "--components=secrets"};
  if (unlocked) command.emplace_back("--unlock");
  // With --unlock the daemon takes the password from its standard input, up to the end of the
  // file.
  keyring_ = launch(std::move(command), "password", -1);
  waitUntilKeyringIsOnBus(true);
}

void PrivateKeyring::waitUntilKeyringIsOnBus(bool expected) const {
  constexpr auto kAsBusClient = static_cast<GDBusConnectionFlags>(
      G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  const OwnedObject<GDBusConnection> bus(
      g_dbus_connection_new_for_address_sync(busAddress_.c_str(), kAsBusClient, nullptr, nullptr, nullptr));
  if (!bus) throw std::runtime_error("dbus-daemon refused the connection");

  using Presence = std::optional<bool>;
  // Empty until the bus first reports, which equals neither true nor false: a wait for the
  // keyring's absence cannot end before that is known.
  Presence isThere;
  const guint watch = g_bus_watch_name_on_connection(
      bus.get(), "org.freedesktop.secrets", G_BUS_NAME_WATCHER_FLAGS_NONE,
      [](GDBusConnection*, const char*, const char*, gpointer seen) { *static_cast<Presence*>(seen) = true; },
      [](GDBusConnection*, const char*, gpointer seen) { *static_cast<Presence*>(seen) = false; }, &isThere,
      nullptr);
  const bool happened = runMainLoopUntil([&] { return isThere == expected; });
  // The callbacks write to the local `isThere`, so the watch ends before this returns or throws.
  g_bus_unwatch_name(watch);
  if (!happened) throw std::runtime_error("gnome-keyring-daemon did not start or end");
}

/// The process reads `input`, writes to the descriptor `output` if there is one, and dies with this one.
pid_t PrivateKeyring::launch(std::vector<std::string> command, const std::string& input, int output) const {
  const std::string home = home_.path();
  const std::string inputFile = home + "/" + command.front() + ".input";
  std::ofstream(inputFile) << input;

  std::vector<std::string> environment = {"HOME=" + home, "XDG_RUNTIME_DIR=" + home,
                                          "DBUS_SESSION_BUS_ADDRESS=" + busAddress_};
  // Made before the fork, so the child need not allocate: another thread may have held the
  // allocator's lock at that moment.
  const auto arguments = pointersTo(command);
  const auto variables = pointersTo(environment);

  const pid_t process = fork();
  if (process != 0) return process;

  // The signal comes when the thread that forked ends, so a launch from a short-lived thread would
  // lose its process early.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const int nowhere = open("/dev/null", O_WRONLY);
  dup2(open(inputFile.c_str(), O_RDONLY), STDIN_FILENO);
  dup2(output >= 0 ? output : nowhere, STDOUT_FILENO);
  dup2(nowhere, STDERR_FILENO);
  execvpe(arguments.front(), arguments.data(), variables.data());
  // Reached when the exec fails. Unlike exit, it runs none of the handlers and flushes no buffers
  // copied from the parent.
  _exit(EXIT_FAILURE);
}

}  // namespace quorrin
