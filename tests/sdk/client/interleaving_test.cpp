#include <random>

#include "sdk/support/text.h"
#include "tests/sdk/client/client_fixture.h"

namespace quorrin {
namespace {

using Reply = FakeHttp::Reply;

/// An app, a user, a page and a network that all do whatever a seed tells them, beside one rule: an
/// accepted verification is owed exactly one final call, until it is cancelled or dismissed, or replaced
/// after its page has refused the server token.
class Chaos : ClientWorld {
 public:
  explicit Chaos(unsigned seed) : random_(seed) {
    app->inside = [this](bool isFinal) {
      EXPECT_TRUE(isOwed_ || app->calls.back() == "expired") << "unasked: " << app->calls.back();
      if (isFinal) isOwed_ = false;
      isInFinalCall_ = isFinal;
      while (isWild_ && oneIn(3)) callClient();
      isInFinalCall_ = false;
    };
    initialize();
  }

  void play() {
    for (int move = 0; move < 24; ++move) {
      pick<Move>({&Chaos::callClient, &Chaos::callClient, &Chaos::breakSomething, &Chaos::playPage,
                  &Chaos::moveOn, &Chaos::moveOn})(*this);
    }
    isWild_ = false;
    collectWhatIsOwed();
    if (!testing::Test::HasFailure()) passOnce();
  }

 private:
  using Move = std::function<void(Chaos&)>;

  int below(int limit) { return static_cast<int>(random_() % limit); }
  bool oneIn(int odds) { return below(odds) == 0; }

  template <class T>
  T pick(std::initializer_list<T> choices) {
    return choices.begin()[below(static_cast<int>(choices.size()))];
  }

  void initialize() {
    config.enableOfflineMode = oneIn(2);
    config.useLocalHtml = oneIn(2);
    config.prewarm = oneIn(2);
    config.retry = pick({"auto", "never", "legacy"});
    config.refreshExpired = pick({"auto", "manual", "never"});
    config.serverTokenProvider = [this](const QuorrinTokenProvider::Completion& done) {
      if (oneIn(5)) throw 0;
      runtime.background().postAfter(pick({0s, 1s, 11s}), [done] { done("token"); });
    };
    client.initialize(config);
  }

  void callClient() {
    switch (below(10)) {
      case 0: isOwed_ = false; return client.cancel();
      case 1: isOwed_ = false; return client.dismiss();
      case 2: return initialize();
      case 3: return client.setServerToken("set");
      case 4: return client.refresh();
      default: return callVerify();
    }
  }

  void callVerify() {
    host.printed.clear();
    client.verify({});
    const bool wasIgnored = !host.printed.empty() && contains(host.printed.back(), "verify() ignored");
    // Only a verification that is owed an answer, or is just giving it, may stand in the way.
    EXPECT_TRUE(!wasIgnored || isOwed_ || isInFinalCall_);
    if (wasIgnored) return;

    EXPECT_TRUE(!isOwed_ || (pageRefusedToken_ && !ui.hasOpenDialog())) << "two at once";
    isOwed_ = true;
    pageRefusedToken_ = false;
  }

  void breakSomething() {
    using standin::Interaction;
    switch (below(6)) {
      case 0: return faults.clear();
      case 1:
        return refuseTickets(pick({"server_token_invalid", "app_disabled", "json_invalid"}), 1 + below(2));
      case 2: return refuseTickets("qps_exceeded", 1, 429, {{"retry_after", below(3)}});
      case 3:
        return service.patchAnswer(kVerifyPath,
                                   {{"data",
                                     {{"status", pick({"need_new_pow", "need_interaction", "fail"})},
                                      {"pow_challenge", {{"prefix", "p"}, {"bits", 2}}}}}});
      case 4:
        return service.configure({.interaction = pick({Interaction::never, Interaction::atOnce}), .bits = 2});
      default:
        faults.insert_or_assign(
            pick({"https://", "gateway-", "bypass-1", kTicketPath, kVerifyPath, "/nchal"}),
            pick<Reply>({Reply::refused(), Reply::dropped(), Reply::stalledConnecting(),
                         Reply::stalledAnswering(), HttpResponse{.status = 503}}));
    }
  }

  void playPage() {
    if (!ui.hasOpenDialog()) return;
    if (oneIn(8)) return ui.dialog().killWebProcess();
    if (oneIn(8)) return ui.dialog().requestClose();
    if (oneIn(4)) {
      pageRefusedToken_ = true;
      return ui.dialog().post(R"({"type": "error", "data": {"code": "server_token_invalid"}})");
    }
    ui.dialog().post(pick({R"({"type": "ready"})", R"({"type": "success", "data": {"token": "t", "ttl": 2}})",
                           R"({"type": "offline"})", R"({"type": "error", "data": {"canRetry": true}})"}));
  }

  void moveOn() {
    if (oneIn(2)) {
      runtime.advance(pick<Duration>({0s, 300ms, 2s, 9s}));
    } else {
      for (int steps = below(30); steps > 0; --steps) runtime.step();
    }
  }

  /// With every fault still in place, and a user who closes whatever dialog opens.
  void collectWhatIsOwed() {
    const Instant limit = runtime.now() + 5min;
    while (isOwed_) {
      if (ui.hasOpenDialog()) ui.dialog().requestClose();
      ASSERT_TRUE(runtime.step(limit - runtime.now())) << "never answered";
    }
    runtime.advance(5min);
    EXPECT_FALSE(ui.hasOpenDialog());
    EXPECT_EQ(runtime.liveTasks(), 0);
  }

  void passOnce() {
    faults.clear();
    service.clearScripts();
    service.configure({.bits = 2});
    callVerify();
    runUntilAnsweredOrShown();
    ASSERT_EQ(app->calls.back(), "success");
    EXPECT_FALSE(app->result->isOffline());
  }

  std::mt19937 random_;
  bool isOwed_ = false;
  bool pageRefusedToken_ = false;
  bool isWild_ = true;
  bool isInFinalCall_ = false;
};

// Small shards, so that a sanitized build on a busy machine stays far inside the test timeout.
constexpr unsigned kSeedsPerShard = 64;
constexpr unsigned kSeeds = 32 * kSeedsPerShard;

class InterleavingTest : public testing::TestWithParam<unsigned> {};

TEST_P(InterleavingTest, EveryAcceptedVerificationIsAnsweredExactlyOnce) {
  for (unsigned seed = GetParam(); seed < GetParam() + kSeedsPerShard && !HasFailure(); ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Chaos(seed).play();
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, InterleavingTest, testing::Range(0U, kSeeds, kSeedsPerShard));

}  // namespace
}  // namespace quorrin
