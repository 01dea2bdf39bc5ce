#pragma once

#include <quorrin/linux.h>

#include "options.h"
#include "testing/service/server.h"

namespace demo {

/// The service's side of a scenario, on a loopback port. A real app has nothing like it.
class StandIn {
 public:
  explicit StandIn(const Options& options);

  /// Sends the SDK's traffic here.
  void attach(quorrin::QuorrinHostOptions& host) const;

 private:
  quorrin::standin::Service service_;
  quorrin::standin::Server server_{service_};
};

}  // namespace demo
