#include <gmock/gmock.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "testing/service/server.h"
#include "testing/service/socks_proxy.h"
#include "testing/temporary_folder.h"
#include "testing/virtual_display.h"
#include "tests/e2e/program.h"

namespace quorrin {
namespace {

using namespace std::chrono_literals;
using standin::Json;
using standin::Proof;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr const char* kWithoutDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY " QUORRIN_DEMO " ";

struct DemoRun {
  std::vector<Json> events;
  int status;
};

DemoRun finish(Program& demo) {
  DemoRun run;
  while (const auto line = demo.readLine()) run.events.push_back(Json::parse(*line));
  run.status = demo.exitStatus();
  return run;
}

DemoRun runDemo(const std::string& options) {
  Program demo(kWithoutDisplay + options + " --json");
  return finish(demo);
}

TEST(DemoTest, PrintsAPassTokenWhenToldNothing) {
  Program demo(kWithoutDisplay);
  EXPECT_THAT(demo.readLine().value(), HasSubstr("success"));
  EXPECT_THAT(demo.readLine().value(), testing::MatchesRegex(" +passToken +[^ ]+"));
  while (demo.readLine()) continue;
  EXPECT_EQ(demo.exitStatus(), 0);
}

TEST(DemoTest, EachScenarioWithoutADialogEndsInItsKindOfToken) {
  const std::tuple<const char*, bool, bool> scenarios[] = {{"invisible", false, false},
                                                           {"failover", false, false},
                                                           {"bypass", true, false},
                                                           {"client-only", true, true}};
  for (const auto& [scenario, isOffline, isClientOnly] : scenarios) {
    SCOPED_TRACE(scenario);
    const DemoRun run = runDemo(std::string("--retry never --repeat 2 --scenario ") + scenario);
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.events.size(), 2);
    EXPECT_EQ(run.events[1].at("event"), "success");
    EXPECT_EQ(run.events[1].at("isOffline"), isOffline);
    EXPECT_EQ(run.events[1].at("isClientOnly"), isClientOnly);
    EXPECT_NE(run.events[1].at("passToken"), run.events[0].at("passToken"));
  }
}

TEST(DemoTest, ADialogWithoutADisplayIsAFailure) {
  const DemoRun run = runDemo("--scenario interactive");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.events.at(0).at("code"), "webview_load_error");
}

TEST(DemoTest, BadOptionsAreRefused) {
  const std::string tooLong(256, 'a');
  const std::string refused[] = {"--scenario magic",
                                 "--repeat 0",
                                 "--proxy p --trust /no/such.pem",
                                 "--what",
                                 "--proxy http://ada:pw%0Ax@127.0.0.1:3128",
                                 "--proxy socks5://a..b:1080",
                                 "--proxy socks5://" + tooLong + ":pw@127.0.0.1:1080",
                                 "--proxy socks5://ada:" + tooLong + "@127.0.0.1:1080"};
  for (const auto& options : refused) EXPECT_EQ(runDemo(options).status, 2) << options.substr(0, 60);
}

TEST(DemoTest, TheSliderCanBeSolvedInBothDialogScenarios) {
  namespace slider = standin::slider;
  VirtualDisplay& display = VirtualDisplay::shared();
  // The login window, and so the card, is in the middle of the screen.
  const auto onScreen = [](slider::Point point) {
    return VirtualDisplay::Point{(VirtualDisplay::kWidth - slider::kCardWidth) / 2 + point.x,
                                 (VirtualDisplay::kHeight - slider::kCardHeight) / 2 + point.y};
  };

  for (const char* scenario : {"interactive", "hosted"}) {
    SCOPED_TRACE(scenario);
    Program demo(std::string(QUORRIN_DEMO " --json --theme light --scenario ") + scenario);
    ASSERT_EQ(Json::parse(demo.readLine().value()).at("event"), "ready");
    const auto handleShows = [&] {
      return display.pixel(onScreen(slider::kHandleRim)) == slider::kHandleColor;
    };
    while (!handleShows()) std::this_thread::sleep_for(10ms);

    display.movePointer(onScreen(slider::kHandle));
    display.pressButton();
    display.movePointer(onScreen(slider::kTarget));
    display.releaseButton();

    const DemoRun run = finish(demo);
    EXPECT_EQ(run.events.at(0).at("event"), "success");
    EXPECT_EQ(run.status, 0);
  }
}

/// The demo as a real app, in a process of its own, against a service that the test can look into.
class DemoAgainstAServiceTest : public testing::Test {
 protected:
  std::string options() const {
    return "--proxy " + server.proxyUrl() + " --trust " + server.certificatePath() + " --state-dir " +
           stateDirectory.string();
  }

  /// On a busy machine the first request may go out before the device key and the slower signals are
  /// ready, as it is meant to. So this verifies a few times, and looks at the last.
  Json lastTicketRequest(const std::string& demoCommand, const std::string& moreOptions = "") {
    Program demo(demoCommand + options() + " --json --repeat 5 " + moreOptions);
    EXPECT_EQ(finish(demo).status, 0);
    return service.arrivals(standin::kTicketPath).back().body;
  }

  standin::Service service;
  standin::Server server{service};
  TemporaryFolder home;
  /// Neither it nor its parent is there yet.
  const std::filesystem::path stateDirectory = home.path() / "shop" / "state";
};

TEST_F(DemoAgainstAServiceTest, ProvesItselfWithOneKeyForEachAppKeyAcrossRestarts) {
  const Json first = lastTicketRequest(kWithoutDisplay);
  const auto arrivals = service.arrivals();
  for (const auto proof : {&standin::Arrival::registration, &standin::Arrival::nativeChallenge,
                           &standin::Arrival::work, &standin::Arrival::deviceSignature}) {
    EXPECT_GT(std::ranges::count(arrivals, Proof::valid, proof), 0);
  }

  const Json restarted = lastTicketRequest(kWithoutDisplay);
  const Json otherApp = lastTicketRequest(kWithoutDisplay, "--app-key other");
  EXPECT_EQ(restarted.at("device_id"), first.at("device_id"));
  EXPECT_EQ(restarted.at("device").at("dk"), first.at("device").at("dk"));
  EXPECT_NE(otherApp.at("device").at("dk"), first.at("device").at("dk"));
}

TEST_F(DemoAgainstAServiceTest, MakesItsStateDirectoryForItsOwnerOnly) {
  using std::filesystem::perms;
  const mode_t mask = umask(0);
  EXPECT_TRUE(lastTicketRequest(kWithoutDisplay).contains("device"));
  umask(mask);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
    EXPECT_EQ(entry.status().permissions() & ~perms::owner_all, perms::none) << entry;
  }
}

TEST_F(DemoAgainstAServiceTest, RefusesAStateDirectoryThatCannotBeMade) {
  std::ofstream(stateDirectory.parent_path()) << "a file is in the way";
  Program demo(kWithoutDisplay + options() + " --json 2>&1");
  EXPECT_THAT(demo.readLine().value_or(""),
              HasSubstr("refused: stateDirectory \"" + stateDirectory.string()));
  EXPECT_EQ(demo.exitStatus(), 2);
  EXPECT_TRUE(service.arrivals().empty());
}

TEST_F(DemoAgainstAServiceTest, TakesASocks5ProxyWithTheLongestUserNameAndPasswordThatItCarries) {
  const standin::SocksProxy socks(server.proxyUrl());
  const std::string longest(255, 'a');
  constexpr std::string_view kScheme = "socks5://";
  const std::string proxy =
      std::string(kScheme) + longest + ":" + longest + "@" + socks.url().substr(kScheme.size());
  const DemoRun run = runDemo("--proxy " + proxy + " --trust " + server.certificatePath());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.events.at(0).at("event"), "success");
  EXPECT_FALSE(socks.destinations().empty());
}

/// The files in `folder` whose names begin so.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder, std::string_view prefix) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(prefix)) files.push_back(entry.path());
  }
  return files;
}

TEST_F(DemoAgainstAServiceTest, AFifoOrAnEndlessFileInPlaceOfAStoredValueOrTheKeyCostsOnlyThatValue) {
  ASSERT_TRUE(lastTicketRequest(kWithoutDisplay).contains("device"));
  const auto key = filesIn(stateDirectory / "keychain", "key%2F").at(0);
  // A damaged device id is made anew; a key that cannot be read is never replaced.
  const std::pair<std::filesystem::path, bool> values[] = {
      {stateDirectory / "defaults" / "standard" / "quorrin_device_id.value", false}, {key, true}};
  const std::pair<const char*, std::function<void(const std::filesystem::path&)>> standIns[] = {
      {"a FIFO", [](const auto& file) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }},
      {"an endless file", [](const auto& file) { std::filesystem::create_symlink("/dev/zero", file); }},
  };
  for (const auto& [value, isKept] : values) {
    for (const auto& [what, make] : standIns) {
      SCOPED_TRACE(value.filename().string() + " as " + what);
      std::filesystem::remove(value);
      make(value);
      const auto before = std::filesystem::symlink_status(value).type();

      const DemoRun run = runDemo(options());
      EXPECT_EQ(run.status, 0);
      ASSERT_EQ(run.events.size(), 1);
      EXPECT_EQ(run.events[0].at("event"), "success");
      EXPECT_EQ(std::filesystem::symlink_status(value).type(),
                isKept ? before : std::filesystem::file_type::regular);
    }
  }
  EXPECT_EQ(std::filesystem::read_symlink(key), "/dev/zero");
  EXPECT_THAT(filesIn(stateDirectory / "keychain", "key%2F"), ElementsAre(key));
}

TEST_F(DemoAgainstAServiceTest, SendsThisMachinesSignalsWithAndWithoutADisplay) {
  VirtualDisplay::shared();
  utsname machine{};
  uname(&machine);

  const Json headless = lastTicketRequest(kWithoutDisplay).at("signals");
  std::vector<std::string> keys;
  for (const auto& member : headless.items()) keys.push_back(member.key());
  EXPECT_THAT(keys, ElementsAre("app", "battery", "device", "env", "net", "screen", "src", "v"));
  EXPECT_EQ(headless.at("device").at("kern_ostype"), machine.sysname);
  EXPECT_GE(headless.at("device").at("cpu_cores"), 1);
  EXPECT_EQ(headless.at("app").at("id"), "io.quorrin.demo");
  EXPECT_EQ(headless.at("screen").at("width"), nullptr);

  // The demo opens its display for its login window, which it shows for a dialog's scenario. This service
  // asks for no dialog.
  const Json onScreen = lastTicketRequest(QUORRIN_DEMO " ", "--scenario interactive").at("signals");
  EXPECT_EQ(onScreen.at("screen").at("width"), VirtualDisplay::kWidth);
}

TEST_F(DemoAgainstAServiceTest, ASignedPlanOutlivesTheProcessUntilItIsReset) {
  service.configure({.collectManifest = R"({"format": 2, "v": 7, "platform": "ios", "hash": "lean",
                                            "items": [{"id": "app.id", "tier": "must"}]})"});
  runDemo(options());
  service.configure({.collectReset = true});
  runDemo(options() + " --repeat 2");

  const auto tickets = service.arrivals(standin::kTicketPath);
  const Json& underThePlan = tickets.at(1).body.at("signals");
  EXPECT_EQ(underThePlan.at("env").at("collect_v"), 7);
  EXPECT_EQ(underThePlan.at("app"), Json({{"id", "io.quorrin.demo"}}));
  EXPECT_EQ(underThePlan.at("net"), Json::object());
  EXPECT_EQ(tickets.at(2).body.at("signals").at("env").at("collect_v"), 0);
}

TEST_F(DemoAgainstAServiceTest, ReportsAFailureWithAllItsFields) {
  service.respondWith(
      standin::kTicketPath,
      {.status = 429, .body = R"({"error": "qps_exceeded", "msg": "Slow down", "retry_after": 3})"});
  DemoRun run = runDemo(options() + " --repeat 2");

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.events.at(1).at("event"), "success");
  EXPECT_EQ(run.events[0].erase("ms"), 1);
  EXPECT_EQ(run.events[0], Json::parse(R"({
    "event": "failure", "code": "qps_exceeded", "message": "Slow down", "detail": null, "retryable": true,
    "retryAfter": 3, "reason": null, "errorClass": "rate_limit", "attempt": 1, "willRetry": false})"));
}

}  // namespace
}  // namespace quorrin
