#include <gmock/gmock.h>
#include <quorrin/linux.h>
#include <quorrin/quorrin.h>

#include <string>

#include "testing/gnome_settings.h"
#include "testing/main_loop.h"
#include "testing/service/server.h"
#include "testing/temporary_folder.h"
#include "tests/e2e/proxy_witness.h"

namespace quorrin {
namespace {

using testing::IsEmpty;

/// A GNOME desktop whose HTTP proxy, which GNOME's resolver takes for HTTPS too, needs a password with a
/// line break in it. It must be in place before GIO starts.
GnomeSettings gnomeProxyWithPassword(const std::string& proxyUrl) {
  return GnomeSettings(
      "[system/proxy]\nmode='manual'\n\n[system/proxy/http]\nhost='127.0.0.1'\nport=" +
      proxyUrl.substr(proxyUrl.rfind(':') + 1) +
      "\nuse-authentication=true\nauthentication-user='ada'\nauthentication-password='pw\\nx'\n");
}

// libcurl cannot take such a password in a proxy's URL: it would drop the proxy and go direct.
TEST(DesktopProxyCredentialsTest, APasswordThatLibcurlCannotTakeFailsTheVerificationWithoutGoingDirect) {
  standin::Service service;
  standin::Server server{service};
  const GnomeSettings desktop = gnomeProxyWithPassword(server.proxyUrl());
  TemporaryFolder state;
  ASSERT_TRUE(
      setHostOptions({.stateDirectory = state.path(), .trustedCertificate = server.certificatePath()}));

  QuorrinConfig config("app-key");
  config.retry = "never";
  const auto outcome = std::make_shared<Outcome>();
  QuorrinClient::shared().initialize(config).setDelegate(outcome).verify(presenterFor(nullptr));
  ASSERT_TRUE(runMainLoopUntil([&] { return outcome->hasEnded(); })) << "no outcome";

  // Without the service, only the client's own token may pass.
  EXPECT_TRUE(outcome->failed || outcome->passed->isClientOnly());
  EXPECT_EQ(tunnelsToTheService(server), 0);
  EXPECT_THAT(nameLookups(), IsEmpty());
}

}  // namespace
}  // namespace quorrin
