#include <new>

#include "sdk/public/build_settings.h"
#include "testing/refused_allocations.h"
#include "tests/sdk/client/client_fixture.h"

namespace quorrin {
namespace {

using ClientTest = ClientFixture;

TEST_F(ClientTest, VerifyingBeforeInitialisingFailsOnceEvenForAnAppThatAlwaysRetries) {
  app->inside = [&](bool) { client.verify({}); };
  client.verify({});

  EXPECT_THAT(app->calls, ElementsAre("failure not_initialized"));
  EXPECT_EQ(client.getLastError()->errorClass(), "config");
  EXPECT_EQ(client.getLastError()->attempt(), 1);
  client.initialize(config);
  EXPECT_FALSE(client.getLastError());
}

TEST_F(ClientTest, AVerifyWhileOneRunsOrFromItsFinalCallIsIgnored) {
  app->inside = [&](bool) { client.verify({}); };
  client.initialize(config);
  client.verify({});
  client.verify({});
  runtime.advance(1min);

  EXPECT_THAT(app->calls, ElementsAre("success"));
  EXPECT_EQ(service.arrivals(kTicketPath).size(), 1);
  EXPECT_TRUE(logged("verify() ignored — a verification is already running (double-trigger guard)"));
}

TEST_F(ClientTest, CallsFromAnotherThreadKeepTheirPlaceBeforeLaterOnesOnTheMainThread) {
  runtime.wait(runOn(runtime.background(), [&] {
    client.initialize(config);
    client.setServerToken("from-a-worker");
    client.setServerToken("");
    return true;
  }));
  ASSERT_FALSE(logged("Initialized"));

  client.verify({});
  runUntilAnsweredOrShown();
  EXPECT_THAT(app->calls, ElementsAre("success"));
  EXPECT_THAT(sent(kTicketPath, "server_token"), ElementsAre("from-a-worker"));
}

TEST_F(ClientTest, ADelegateMayThrowOrLetGoOfItself) {
  const std::weak_ptr<RecordingDelegate> watcher = app;
  app->inside = [&](bool) {
    app.reset();
    throw 42;
  };
  client.initialize(config);
  client.verify({});
  runtime.settle();
  EXPECT_TRUE(watcher.expired());

  refuseTickets("app_disabled");
  client.verify({});
  runtime.settle();
  EXPECT_EQ(client.getLastError()->code(), "app_disabled");
}

TEST_F(ClientTest, ADismissedVerificationTakesNoFurtherStep) {
  // The longest road: a ticket, a proof of work, a lost native verify, and a bypass server.
  config.enableOfflineMode = true;
  faults.emplace(kVerifyPath, FakeHttp::Reply::dropped());
  service.configure({.bits = 2});
  client.initialize(config);

  for (int steps = 0; app->calls.empty(); ++steps) {
    client.verify({});
    for (int step = 0; step < steps; ++step) runtime.step();
    client.dismiss();

    host.printed.clear();
    runtime.advance(1min);
    std::erase_if(host.printed, [](const std::string& line) { return !line.starts_with("[Quorrin] "); });
    ASSERT_THAT(host.printed, testing::IsSubsetOf({"[Quorrin] Verification cancelled"})) << steps << " steps";
  }
  EXPECT_TRUE(app->result->isOffline());
}

TEST_F(ClientTest, ARunningVerificationKeepsItsConfiguration) {
  client.initialize(config);
  client.verify({});
  client.initialize(QuorrinConfig("another-key"));
  runUntilAnsweredOrShown();
  EXPECT_THAT(sent(kTicketPath, "app_key"), ElementsAre("app-key"));
}

TEST_F(ClientTest, PrewarmingOpensAConnectionAndAWebViewOnlyWhenAskedTo) {
  client.initialize(config);
  runtime.settle();
  EXPECT_EQ(http.attempts.size() + ui.hiddenPages.size(), 0);

  config.prewarm = true;
  client.initialize(config);
  runtime.settle();
  ASSERT_EQ(http.attempts.size(), 1);
  EXPECT_EQ(http.attempts[0].method, "HEAD");
  EXPECT_EQ(prewarm.lastHost(), "gateway-1.quorrin.test");
}

enum class Burst { beforeTheVerification, afterItOpens, onAWorkerAfterItOpens };

/// Initialises a prewarming client `times` times around a verification, and counts the queue items that
/// run from there to its answer.
int itemsToAnswer(ClientWorld& world, Burst burst, int times) {
  world.config.prewarm = true;
  const auto initialise = [&] {
    for (int call = 0; call < times; ++call) world.client.initialize(world.config);
  };
  if (burst == Burst::beforeTheVerification) initialise();
  if (burst != Burst::beforeTheVerification) world.client.initialize(world.config);
  world.client.verify({});
  if (burst == Burst::afterItOpens) initialise();
  if (burst == Burst::onAWorkerAfterItOpens) world.runtime.background().post(initialise);

  int items = 0;
  for (; world.app->endings == 0; ++items) {
    if (!world.runtime.step(2min)) return -1;
  }
  return items;
}

TEST(ClientBurstTest, AThousandInitialisationsWarmUpOnceAndHoldUpNoVerification) {
  for (const auto burst : {Burst::beforeTheVerification, Burst::afterItOpens, Burst::onAWorkerAfterItOpens}) {
    SCOPED_TRACE(static_cast<int>(burst));
    ClientWorld once;
    ClientWorld thousand;
    EXPECT_EQ(itemsToAnswer(thousand, burst, 1000), itemsToAnswer(once, burst, 1));

    EXPECT_THAT(thousand.app->calls, ElementsAre("success"));
    EXPECT_EQ(std::ranges::count(thousand.http.attempts, "HEAD", &FakeHttp::Attempt::method), 1);
    EXPECT_EQ(thousand.ui.hiddenPages.size(), 1U);
    EXPECT_EQ(thousand.prewarm.lastHost(), settings::kApiHosts.front());
  }
}

TEST(ClientMemoryTest, AnInitialisationThatRunsOutOfMemoryLeavesAVerifyThatIsAnsweredOnce) {
  for (std::size_t refused = 1;; ++refused) {
    SCOPED_TRACE(refused);
    ClientWorld world;
    refusals::refuse({.thread = "main", .first = refused});
    try {
      world.client.initialize(world.config);
    } catch (const std::bad_alloc&) {
    }
    refusals::stop();
    if (refusals::refused() == 0) break;

    world.client.verify({});
    while (world.app->endings == 0 && world.runtime.step(2min)) {
    }
    EXPECT_EQ(world.app->endings, 1);
  }
}

TEST_F(ClientTest, TheDeviceIdIsMadeOnceOrTakenOverFromItsFormerKey) {
  verify();
  verify();
  const auto ids = sent(kTicketPath, "device_id");
  EXPECT_THAT(ids[0].get<std::string>(), testing::MatchesRegex("ios_[0-9a-f]{16}_tro8w0"));
  EXPECT_EQ(ids[1], ids[0]);

  const std::string longest(512, 'a');
  storage.defaults().values = {{"quorrin_device_id", longest}};
  verify();
  EXPECT_EQ(sent(kVerifyPath, "device_id").back(), longest);

  // Stored ids that no request could carry: not text, or longer than the native challenge takes back.
  for (const std::string& damaged : {std::string("\xFF"), longest + 'a', std::string(16 << 20, 'a')}) {
    storage.defaults().values = {{"quorrin_device_id", damaged}, {"vx_captcha_device_id", "old-id"}};
    verify();
    EXPECT_EQ(sent(kVerifyPath, "device_id").back(), "old-id");
    EXPECT_EQ(storage.defaults().read("quorrin_device_id"), "old-id");

    storage.defaults().values = {{"quorrin_device_id", damaged}, {"vx_captcha_device_id", longest + 'a'}};
    verify();
    EXPECT_THAT(sent(kVerifyPath, "device_id").back().get<std::string>(), testing::StartsWith("ios_"));
  }
}

TEST_F(ClientTest, ATokenExpiresAfterItsLifetimeOrADay) {
  for (const auto& [ttl, lifetime] : {std::pair<std::int64_t, Duration>{90, 90s}, {INT64_MAX, 24h}}) {
    service.patchAnswer(kVerifyPath, {{"data", {{"ttl", ttl}}}});
    verify();
    runtime.advance(lifetime - 1ms);
    EXPECT_EQ(app->calls.back(), "success");
    runtime.advance(1ms);
    EXPECT_EQ(app->expiredToken, app->result->passToken());
  }
}

TEST_F(ClientTest, VerifyingOrInitialisingCallsOffTheExpiryButDismissingDoesNot) {
  verify();
  client.initialize(config);
  runtime.advance(48h);

  verify();
  refuseTickets("app_disabled");
  client.verify({});
  runtime.advance(48h);

  verify();
  client.dismiss();
  runtime.advance(48h);
  EXPECT_THAT(app->calls, ElementsAre("success", "success", "failure app_disabled", "success", "expired"));
}

}  // namespace
}  // namespace quorrin
