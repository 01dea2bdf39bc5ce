#include <gmock/gmock.h>

#include <future>

#include "platform/linux/linux_http.h"
#include "sdk/api/api.h"
#include "sdk/public/build_settings.h"
#include "testing/fake_world.h"
#include "testing/main_loop.h"
#include "testing/service/server.h"
#include "tests/sdk/api/errors.h"

namespace quorrin {
namespace {

using settings::kApiHosts;
using standin::Fault;
using standin::Proof;
using testing::SizeIs;

/// A device in memory, on real threads. Its background work outlives a test, so it is never destroyed.
struct Device {
  static Device& shared() {
    static auto& device = *new Device;
    return device;
  }

  Runtime& runtime = systemRuntime();
  FakeHost host;
  FakeStorage storage;
  FakeKeychain keychain;
  FakeFacts facts;
  QuorrinDeviceIdentity identity{runtime, keychain, host};
  QuorrinAppAttest appAttest{runtime, systemAttestation(), storage};
  QuorrinTouchSink touches;
  QuorrinCollectManifestStore manifests{storage.defaults()};
  QuorrinClientSignals signals{{runtime, host, facts, keychain, storage.defaults(), appAttest, touches},
                               manifests};
};

/// Runs `task` as the client does: in the background, for a task on the main thread.
template <class T>
T run(Task<T> task) {
  std::promise<T> result;
  bool ended = false;
  const auto onMainThread = [&]() -> Task<> {
    try {
      result.set_value(co_await std::move(task).on(systemRuntime().background()));
    } catch (...) {
      result.set_exception(std::current_exception());
    }
    ended = true;
  };
  spawn(systemRuntime().main(), onMainThread());
  if (!runMainLoopUntil([&] { return ended; })) std::abort();
  return result.get_future().get();
}

class OverTls : public testing::Test {
 protected:
  QuorrinApi makeApi(Http& network) {
    QuorrinConfig config("app-key");
    config.retryDelay = 0;
    config.debug = true;
    Device& device = Device::shared();
    return {config,
            {device.runtime, network, device.host, device.manifests, device.signals, device.identity,
             device.appAttest, preferredHost, preconnects}};
  }

  static TicketResponse createTicket(QuorrinApi& api) {
    return run(api.createTicket("device-1", "", std::nullopt, systemRuntime().now() + 1min));
  }

  NativeVerifyResponse verify(const TicketResponse& ticket) {
    return run(api.nativeVerify({ticket.ticketId, "7", "device-1", "", ticket.ephemeralKey}));
  }

  std::vector<int> tunnels() const {
    std::vector<int> counts;
    for (const auto host : kApiHosts) counts.push_back(server.tunnels(host));
    return counts;
  }

  standin::Service service{{.bits = 0}};
  standin::Server server{service};
  LinuxHttp http{server.proxyUrl(), server.certificatePath()};
  PreferredApiHost preferredHost;
  PreconnectsUnderWay preconnects;
  QuorrinApi api = makeApi(http);
};

TEST_F(OverTls, ATicketAndItsVerifyShareOneConnection) {
  const auto response = verify(createTicket(api));
  EXPECT_EQ(response.status, "pass");
  EXPECT_EQ(response.token, service.arrivals(standin::kVerifyPath).at(0).answer["data"]["token"]);
  EXPECT_EQ(server.handshakes(kApiHosts[0]), 1);
}

TEST_F(OverTls, ASubmissionRunsBesideTheRequests) {
  const auto ticket = createTicket(api);
  const auto submitted = spawn(systemRuntime().background(), api.submitNativeChallenge(ticket, "device-1"));
  service.respondWith(standin::kTicketPath, {503}, 4);
  createTicket(api);
  const auto join = [&]() -> Task<std::monostate> { co_return co_await submitted; };
  run(join());

  EXPECT_EQ(service.arrivals(standin::kNativeChallengePath).at(0).nativeChallenge, Proof::valid);
  EXPECT_EQ(verify(ticket).status, "pass");
}

TEST_F(OverTls, ARefusedHostIsRetriedAndAStalledOneRulesOutTheGlobalHosts) {
  server.setFault(kApiHosts[0], Fault::refuse);
  server.setFault(kApiHosts[1], Fault::stallHandshake);
  EXPECT_EQ(verify(createTicket(api)).status, "pass");
  EXPECT_THAT(tunnels(), testing::ElementsAre(3, 1, 0, 1, 0, 0));
  EXPECT_EQ(preferredHost.get(), kApiHosts[3]);
  // The connect deadline, not the attempt's whole time, is what gave up on the stalled host.
  EXPECT_THAT(Device::shared().host.printed,
              testing::Contains(fmt::format("[QuorrinApi] Bootstrap request (/v1/ticket/create) failed ({}, "
                                            "attempt 1): connect timed out",
                                            kApiHosts[1])));
}

TEST_F(OverTls, NothingIsSentToAnUntrustedCertificate) {
  LinuxHttp stranger(server.proxyUrl(), "");
  QuorrinApi wary = makeApi(stranger);
  EXPECT_EQ(errorOf([&] { createTicket(wary); }), "transport -1202");
  EXPECT_THAT(service.arrivals(), SizeIs(0));
}

TEST_F(OverTls, A503IsRetriedAndA429IsNot) {
  service.respondWith(standin::kTicketPath, {503});
  service.respondWith(standin::kTicketPath, {429, {{"Retry-After", "12"}}});
  EXPECT_EQ(errorOf([&] { createTicket(api); }), "HTTP error: 429");
  EXPECT_EQ(api.errorExtras(QuorrinApiError::httpError(429)).value().retryAfter, 12);
  EXPECT_THAT(service.arrivals(), SizeIs(2));
}

TEST_F(OverTls, AVerifyWhoseKeptConnectionIsDroppedArrivesExactlyOnce) {
  server.setFault(kApiHosts[0], Fault::drop, standin::kVerifyPath);
  const auto ticket = createTicket(api);
  EXPECT_EQ(errorOf([&] { verify(ticket); }), "transport -1005");
  EXPECT_THAT(service.arrivals(standin::kVerifyPath), SizeIs(1));
  EXPECT_THAT(tunnels(), testing::ElementsAre(1, 0, 0, 0, 0, 0));
}

}  // namespace
}  // namespace quorrin
