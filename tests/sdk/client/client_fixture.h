#pragma once

#include <gmock/gmock.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sdk/client/client.h"
#include "sdk/dialog/bundle_store.h"
#include "sdk/dialog/web_view_prewarm.h"
#include "testing/fake_world.h"
#include "testing/fakes/fake_ui.h"

namespace quorrin {

/// An app that writes down what it hears: "success", "failure <code>", "retryable <code>", "ready",
/// "close" or "expired".
class RecordingDelegate final : public QuorrinDelegate {
 public:
  explicit RecordingDelegate(const Runtime& runtime) : runtime_(runtime) {}

  std::vector<std::string> calls;
  std::optional<QuorrinResult> result;
  std::optional<QuorrinError> error;
  std::string expiredToken;
  /// How many verifications have ended.
  int endings = 0;
  /// Runs inside every call.
  std::function<void(bool isFinal)> inside = [](bool) {};

  void captchaWithDidSucceedWith(const QuorrinResult& passed) override;
  void captchaWithDidFailWithError(const QuorrinError& failed) override;
  void captchaWithDidFailWith(const QuorrinError& failed) override;
  void captchaDidReady() override { hear("ready", false); }
  void captchaDidClose() override { hear("close", true); }
  void captchaWithDidExpire(const std::string& passToken) override;

 private:
  void hear(std::string call, bool isFinal);

  const Runtime& runtime_;
};

/// A client on the fake platform, with the stand-in service behind its network.
struct ClientWorld : FakeWorld {
  ClientWorld();

  /// Initialises with `config` and verifies, and moves the clock only until that ends or a dialog opens.
  void verify(const QuorrinPresenter& presenter = {});
  void runUntilAnsweredOrShown();

  /// The service refuses the next `times` ticket requests with this code.
  void refuseTickets(const std::string& code, int times = 1, int status = 400,
                     const Json& more = Json::object());
  /// One member of the body of each request that reached `path`; null where it had none.
  std::vector<Json> sent(const char* path, const char* member) const;
  bool logged(const std::string& text) const;

  QuorrinConfig config{"app-key"};
  /// Requests whose URL holds the key get this reply, and never reach the service.
  std::map<std::string, FakeHttp::Reply> faults;

  FakeUi ui;
  QuorrinBundleStore bundleStore{runtime, http, storage, host};
  QuorrinWebViewPrewarm prewarm{runtime, ui};
  QuorrinPowSolver solver{runtime.background(), /*maxIterations=*/20'000};
  std::shared_ptr<RecordingDelegate> app = std::make_shared<RecordingDelegate>(runtime);
  Client client;
};

class ClientFixture : public testing::Test, public ClientWorld {};

using standin::kTicketPath;
using standin::kVerifyPath;
using testing::ElementsAre;
using testing::IsEmpty;

}  // namespace quorrin
