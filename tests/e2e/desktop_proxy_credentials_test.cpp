#include <gmock/gmock.h>
#include <quorrin/linux.h>
#include <quorrin/quorrin.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/main_loop.h"
#include "testing/service/server.h"
#include "testing/temporary_folder.h"
#include "tests/e2e/proxy_witness.h"

namespace quorrin {
namespace {

using testing::IsEmpty;

/// A GNOME desktop whose HTTP proxy, which GNOME's resolver takes for HTTPS too, needs a password with a
/// line break in it. It must be in place before GIO starts.
class GnomeProxyWithPassword {
 public:
  explicit GnomeProxyWithPassword(const std::string& proxyUrl) {
    const auto port = proxyUrl.substr(proxyUrl.rfind(':') + 1);
    std::filesystem::create_directories(home_.path() / "glib-2.0/settings");
    std::ofstream(home_.path() / "glib-2.0/settings/keyfile")
        << "[system/proxy]\nmode='manual'\n\n[system/proxy/http]\nhost='127.0.0.1'\nport=" << port
        << "\nuse-authentication=true\nauthentication-user='ada'\nauthentication-password='pw\\nx'\n";
    for (const char* name :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "no_proxy"}) {
      unsetenv(name);
    }
    setenv("XDG_CONFIG_HOME", home_.path().c_str(), 1);
    setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
    setenv("GSETTINGS_BACKEND", "keyfile", 1);
  }

 private:
  TemporaryFolder home_;
};

// libcurl cannot take such a password in a proxy's URL: it would drop the proxy and go direct.
TEST(DesktopProxyCredentialsTest, APasswordThatLibcurlCannotTakeFailsTheVerificationWithoutGoingDirect) {
  standin::Service service;
  standin::Server server{service};
  const GnomeProxyWithPassword desktop(server.proxyUrl());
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
