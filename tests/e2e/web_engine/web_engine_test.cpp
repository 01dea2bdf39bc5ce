#include <gmock/gmock.h>
#include <quorrin/linux.h>
#include <quorrin/native.h>
#include <quorrin/quorrin.h>

#include <fstream>
#include <string>

#include "sdk/public/build_settings.h"
#include "testing/desktop.h"
#include "testing/main_loop.h"
#include "testing/service/server.h"
#include "testing/temporary_folder.h"

namespace quorrin {
namespace {

#ifndef QUORRIN_SANITIZED  // A sanitized build maps WebKit and libcurl from the start.

using standin::Fault;
using testing::IsEmpty;
using testing::StartsWith;

/// Whether a library whose file name begins with `name` is mapped into this process.
bool isMapped(const std::string& name) {
  // Each mapped file is listed with its full path, so the slash ties the name to the start of a
  // path component. "libcurl" thus matches "/usr/lib/libcurl.so.4" whatever its version.
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.find("/" + name) != std::string::npos) return true;
  }
  return false;
}

bool webEngineIsMapped() { return isMapped("libwebkit2gtk-"); }

struct Outcomes : QuorrinDelegate {
  void captchaWithDidSucceedWith(const QuorrinResult& result) override {
    // The client-only check comes first, so a result that is both client-only and offline would
    // count as client-only.
    last = result.isClientOnly() ? "client-only" : result.isOffline() ? "offline" : result.passToken();
  }
  void captchaWithDidFailWithError(const QuorrinError& error) override { last = error.code(); }
  void captchaDidClose() override { last = "closed"; }

  // Empty means that no outcome has arrived yet, which is what the waiting loop tests.
  std::string last;
};

/// An app on the shipped library, with a window on a display, which warms no web view unless told to.
/// Each test is a process of its own, so that each begins with nothing loaded late.
class WebEngineTest : public testing::Test {
 protected:
  WebEngineTest() {
    setHostOptions({.stateDirectory = state.path(),
                    .proxy = server.proxyUrl(),
                    .trustedCertificate = server.certificatePath()});
    config.prewarm = false;
  }

  std::string verify() {
    // Without this, the outcome of an earlier call would end the wait at once.
    outcomes->last.clear();
    QuorrinClient::shared().initialize(config).setDelegate(outcomes).verify(presenterFor(app.window()));
    return runMainLoopUntil([&] { return !outcomes->last.empty(); }) ? outcomes->last : "none";
  }

  AppWindow app;
  TemporaryFolder state;
  standin::Service service;
  standin::Server server{service};
  QuorrinConfig config{"app-key"};
  std::shared_ptr<Outcomes> outcomes = std::make_shared<Outcomes>();
};

TEST_F(WebEngineTest, TheInvisibleAndOfflinePathsAndTheCInterfaceLoadNoWebEngine) {
  char digest[65];
  quorrin_sha256_hex("abc", 3, digest);
  EXPECT_THAT(verify(), StartsWith("pass_"));

  config.enableOfflineMode = true;
  config.retryCount = 1;
  config.retryDelay = 0;
  // With the API hosts refusing but the bypass servers still up, the outcome is "offline". Once
  // those refuse as well, it is "client-only".
  for (const auto host : settings::kApiHosts) server.setFault(host, Fault::refuse);
  EXPECT_EQ(verify(), "offline");
  // The fault is set by host name, so what stands before the last slash of the URL is cut off.
  for (const auto url : settings::kBypassServers)
    server.setFault(url.substr(url.rfind('/') + 1), Fault::refuse);
  EXPECT_EQ(verify(), "client-only");

  // Checked last, so that it covers the three verifications and the digest above.
  EXPECT_FALSE(webEngineIsMapped());
}

TEST_F(WebEngineTest, LibcurlIsMappedOnlyOnceTheFirstRequestIsSent) {
  char digest[65];
  quorrin_sha256_hex("abc", 3, digest);
  // Setting up alone must send nothing, or libcurl would be mapped before the check below.
  QuorrinClient::shared().initialize(config).setDelegate(outcomes);
  EXPECT_THAT(service.arrivals(), IsEmpty());
  EXPECT_FALSE(isMapped("libcurl"));

  EXPECT_THAT(verify(), StartsWith("pass_"));
  EXPECT_TRUE(isMapped("libcurl"));
}

TEST_F(WebEngineTest, ADialogLoadsTheWebEngine) {
  service.configure({.interaction = standin::Interaction::atOnce});
  EXPECT_FALSE(webEngineIsMapped());
  QuorrinClient::shared().initialize(config).setDelegate(outcomes).verify(presenterFor(app.window()));
  // Nobody answers the dialog, so the test waits for a web process instead of an outcome.
  EXPECT_TRUE(runMainLoopUntil([] { return !webProcesses().empty(); }));
  EXPECT_TRUE(webEngineIsMapped());
}

TEST_F(WebEngineTest, APrewarmLoadsItWithoutADialog) {
  config.prewarm = true;
  QuorrinClient::shared().initialize(config);
  EXPECT_TRUE(runMainLoopUntil([] { return !webProcesses().empty(); }));
  EXPECT_TRUE(webEngineIsMapped());
}

#endif

}  // namespace
}  // namespace quorrin
