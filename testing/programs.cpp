#include "testing/programs.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <map>
#include <stdexcept>
#include <string_view>
#include <thread>

extern char** environ;

namespace quorrin {
namespace {

/// Made before the fork: between fork and exec, a child of a process with threads may only make calls that
/// take no lock.
std::vector<std::string> environmentWith(const ChildProgram::Environment& changes) {
  std::map<std::string, std::string, std::less<>> all;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text(*entry);
    const auto equals = text.find('=');
    if (equals != std::string_view::npos) all.emplace(text.substr(0, equals), text.substr(equals + 1));
  }
  for (const auto& [name, value] : changes) all.insert_or_assign(name, value);

  std::vector<std::string> entries;
  for (const auto& [name, value] : all) entries.push_back(name + "=" + value);
  return entries;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

/// Where the programs' folders go, and their group: what lasts beyond this process.
struct Leftovers {
  std::string folder;
  pid_t group = 0;
};

/// A process of its own whose group every program joins, with whatever the programs start in turn: when this
/// process ends, however it ends, the group is ended too, and the programs' folders removed. Forked without
/// exec, so it makes only calls that take no lock.
const Leftovers& leftovers() {
  static const Leftovers& made = *[] {
    std::string folder = std::filesystem::temp_directory_path() / "quorrin-display-XXXXXX";
    // mkdtemp makes it owner-only, as compositors require of their runtime folders.
    if (!mkdtemp(folder.data())) throw std::runtime_error("Cannot make " + folder);
    std::vector<std::string> removal{"rm", "-rf", folder};
    const auto arguments = pointersTo(removal);

    int alive[2];
    if (pipe2(alive, O_CLOEXEC) != 0) throw std::runtime_error("No pipe for the programs' group");
    const pid_t keeper = fork();
    if (keeper < 0) throw std::runtime_error("Cannot start the programs' group");
    if (keeper > 0) {
      close(alive[0]);
      setpgid(keeper, keeper);
      return new Leftovers{folder, keeper};
    }
    setpgid(0, 0);
    // Holding no other descriptor: a pipe that it held open would never tell its reader that the writer
    // ended.
    const int nowhere = open("/dev/null", O_RDWR);
    for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(nowhere, standard);
    close_range(STDERR_FILENO + 1, alive[0] - 1, 0);
    close_range(alive[0] + 1, ~0U, 0);
    char ignored = 0;
    while (read(alive[0], &ignored, 1) != 0) continue;

    signal(SIGTERM, SIG_IGN);
    kill(0, SIGTERM);
    constexpr timespec kGrace{.tv_sec = 0, .tv_nsec = 300'000'000};
    nanosleep(&kGrace, nullptr);
    // The group's last act ends the group itself, so the folders go from outside it.
    const pid_t remover = fork();
    if (remover == 0) {
      setpgid(0, 0);
      nanosleep(&kGrace, nullptr);
      execv("/bin/rm", arguments.data());
      _exit(EXIT_FAILURE);
    }
    setpgid(remover, remover);
    kill(0, SIGKILL);
    _exit(EXIT_SUCCESS);
  }();
  return made;
}

}  // namespace

ChildProgram::ChildProgram(std::vector<std::string> command, const Environment& environment, int output,
                           int into)
    : name_(command.at(0)) {
  auto entries = environmentWith(environment);
  const auto arguments = pointersTo(command);
  const auto variables = pointersTo(entries);
  const pid_t parent = getpid();
  const pid_t group = leftovers().group;
  const int nowhere = open("/dev/null", O_RDWR | O_CLOEXEC);

  id_ = fork();
  if (id_ < 0) throw std::runtime_error("Cannot start " + name_);
  if (id_ > 0) {
    close(nowhere);
    return;
  }
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent || setpgid(0, group) != 0) _exit(EXIT_FAILURE);
  dup2(nowhere, STDIN_FILENO);
  dup2(nowhere, STDOUT_FILENO);
  dup2(nowhere, STDERR_FILENO);
  if (output >= 0) dup2(output, into);
  execvpe(arguments[0], arguments.data(), variables.data());
  _exit(EXIT_FAILURE);
}

bool ChildProgram::hasEnded() const {
  if (!ended_) ended_ = waitpid(id_, nullptr, WNOHANG) == id_;
  return ended_;
}

void ChildProgram::waitUntil(const std::string& what, const std::function<bool()>& isAtWork,
                             std::chrono::seconds limit) const {
  using namespace std::chrono_literals;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!isAtWork()) {
    if (hasEnded()) throw std::runtime_error(name_ + " ended before " + what);
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error(name_ + " is running, but not " + what + " after " +
                               std::to_string(limit.count()) + " s");
    }
    std::this_thread::sleep_for(10ms);
  }
}

std::string ChildProgram::readLine(const std::string& what, int from, std::chrono::seconds limit) const {
  std::string line;
  waitUntil(
      what,
      [&] {
        pollfd readable{.fd = from, .events = POLLIN};
        for (char letter = 0; poll(&readable, 1, 0) == 1 && read(from, &letter, 1) == 1; line += letter) {
          if (letter == '\n') return true;
        }
        return false;
      },
      limit);
  return line;
}

std::filesystem::path makeRuntimeDirectory() {
  std::string name = leftovers().folder + "/runtime-XXXXXX";
  if (!mkdtemp(name.data())) throw std::runtime_error("Cannot make " + name);
  return name;
}

}  // namespace quorrin
