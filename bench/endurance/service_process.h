#pragma once

#include <quorrin/linux.h>
#include <sys/types.h>

namespace quorrin {

/// What the service does to the next verification.
enum class Weather : char {
  fine,
  firstHostRefuses,
  ticketStalls,
  verifyIsDropped,
  serverError,
  rateLimit,
  tokenRefused,
  newPuzzle,
  onlyBypassAnswers,
  nothingAnswers,
  interactive,
};

/// The stand-in in a process of its own, so that its memory, files and threads are not counted as the
/// SDK's. Make it before any thread.
class ServiceProcess {
 public:
  ServiceProcess();
  ~ServiceProcess();

  /// The proxy and the certificate that lead to it.
  const QuorrinHostOptions& hostOptions() const { return hostOptions_; }
  void set(Weather weather);

 private:
  pid_t child_;
  int socket_;
  QuorrinHostOptions hostOptions_;
};

}  // namespace quorrin
