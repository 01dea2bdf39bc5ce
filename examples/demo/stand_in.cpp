/*
 * Translates the chosen scenario into faults of a local server, then points the SDK's host options
 * at that server's proxy and certificate.
 */
#include "stand_in.h"

#include "sdk/public/build_settings.h"

namespace demo {

using quorrin::standin::Fault;
using quorrin::standin::Interaction;
namespace settings = quorrin::settings;

StandIn::StandIn(const Options& options)
    : service_({.interaction = options.showsLoginWindow() ? Interaction::atOnce : Interaction::never,
                .recording = false}) {
  if (options.scenario == Scenario::failover) server_.setFault(settings::kApiHosts.front(), Fault::refuse);
  if (options.hasOutage()) {
    // Client-only comes through here too, and then also loses its bypass servers below.
    for (const auto host : settings::kApiHosts) server_.setFault(host, Fault::refuse);
  }
  if (options.scenario == Scenario::clientOnly) {
    for (const auto url : settings::kBypassServers) {
      // Faults are set by host name, so only what follows the last slash is used. Without a slash,
      // npos + 1 wraps to 0 and the whole text is kept.
      server_.setFault(url.substr(url.rfind('/') + 1), Fault::refuse);
    }
  }
}

void StandIn::attach(quorrin::QuorrinHostOptions& host) const {
  host.proxy = server_.proxyUrl();
  host.trustedCertificate = server_.certificatePath();
}

}  // namespace demo
