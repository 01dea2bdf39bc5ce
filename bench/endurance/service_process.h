#pragma once

#include <quorrin/linux.h>
#include <sys/types.h>

#include <cstddef>

#include "platform/http.h"

namespace quorrin {

/// The most that the SDK takes of one answer.
inline const std::size_t kLargestAnswer = HttpRequest().maxAnswerSize;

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
  endlessAnswer,    ///< The ticket's answer never ends.
  oversizedAnswer,  ///< The ticket's answer is twice the largest that the SDK takes.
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
