#include <gmock/gmock.h>
#include <quorrin/linux.h>
#include <quorrin/quorrin.h>

#include <algorithm>
#include <string>

#include "sdk/public/build_settings.h"
#include "testing/main_loop.h"
#include "testing/service/server.h"
#include "testing/service/socks_proxy.h"
#include "testing/temporary_folder.h"
#include "tests/e2e/proxy_witness.h"

namespace quorrin {
namespace {

using testing::IsEmpty;

TEST(HostProxyTest, ASocks5ProxyCarriesAVerificationAndResolvesEveryNameItself) {
  standin::Service service;
  standin::Server server{service};
  const standin::SocksProxy socks(server.proxyUrl());
  TemporaryFolder state;
  ASSERT_TRUE(setHostOptions({.stateDirectory = state.path(),
                              .proxy = socks.url(),
                              .trustedCertificate = server.certificatePath()}));

  const auto outcome = std::make_shared<Outcome>();
  QuorrinClient::shared()
      .initialize(QuorrinConfig("app-key"))
      .setDelegate(outcome)
      .verify(presenterFor(nullptr));
  ASSERT_TRUE(runMainLoopUntil([&] { return outcome->hasEnded(); })) << "no outcome";

  ASSERT_TRUE(outcome->passed) << outcome->failed.value();
  EXPECT_FALSE(outcome->passed->isOffline());
  EXPECT_EQ(outcome->passed->passToken(),
            service.arrivals(standin::kVerifyPath).back().answer["data"]["token"]);
  // Each connection went by name, and on through the service's own proxy.
  const auto destinations = socks.destinations();
  EXPECT_EQ(destinations.size(), tunnelsToTheService(server));
  for (const auto& destination : destinations) {
    EXPECT_TRUE(std::ranges::find(settings::kApiHosts, destination.substr(0, destination.rfind(':'))) !=
                settings::kApiHosts.end())
        << destination;
  }
  EXPECT_THAT(nameLookups(), IsEmpty());
}

}  // namespace
}  // namespace quorrin
