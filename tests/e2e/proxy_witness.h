#pragma once

#include <quorrin/quorrin.h>

#include <optional>
#include <string>
#include <vector>

#include "testing/service/server.h"

// What shows which way a verification went.

namespace quorrin {

/// The names that this program has asked the system to look up, oldest first: all but addresses and
/// "localhost", whose lookups fail, so that none leaves the machine. Any thread.
std::vector<std::string> nameLookups();

/// How many connections the server was asked for, to the API's hosts and to the bypass servers.
int tunnelsToTheService(const standin::Server& server);

/// The first outcome of a verification.
struct Outcome : QuorrinDelegate {
  void captchaWithDidSucceedWith(const QuorrinResult& result) override { passed = result; }
  void captchaWithDidFailWithError(const QuorrinError& error) override { failed = error.code(); }

  bool hasEnded() const { return passed || failed; }

  std::optional<QuorrinResult> passed;
  std::optional<std::string> failed;
};

}  // namespace quorrin
