// Shows the most that the process holds while answers beyond the SDK's limit arrive, and what it keeps after.
// Then runs 2,000 verifications through faults and cancellations, then 50 dialogs, and shows what the process
// holds after the first tenth of each and at its end. Fails when a verification is not answered exactly once.

#include <fmt/format.h>
#include <quorrin/linux.h>
#include <quorrin/quorrin.h>

#include <functional>
#include <map>
#include <random>

#include "bench/endurance/footprint.h"
#include "bench/endurance/service_process.h"
#include "bench/timing.h"
#include "testing/main_loop.h"
#include "testing/temporary_folder.h"
#include "testing/virtual_display.h"

namespace quorrin {
namespace {

constexpr int kVerifications = 2000;
constexpr int kDialogs = 50;

class App final : public QuorrinDelegate {
 public:
  void verify() {
    isOwed_ = true;
    isReady_ = false;
    QuorrinClient::shared().verify();
  }

  void cancel() {
    if (isOwed_) end("cancelled");
    QuorrinClient::shared().cancel();
  }

  void waitForAnswer() {
    if (!runMainLoopUntil([this] { return !isOwed_; })) throw std::runtime_error("never answered");
  }

  void waitForPage() {
    runMainLoopUntil([this] { return isReady_ || !isOwed_; });
  }

  void captchaWithDidSucceedWith(const QuorrinResult& result) override {
    end(result.isClientOnly() ? "client-only" : result.isOffline() ? "offline" : "passed");
  }
  void captchaWithDidFailWithError(const QuorrinError& error) override { end(error.code()); }
  void captchaDidClose() override { end("closed"); }
  void captchaDidReady() override { isReady_ = true; }

  std::map<std::string, int> outcomes;
  int unaskedAnswers = 0;

 private:
  void end(const std::string& outcome) {
    ++(std::exchange(isOwed_, false) ? outcomes[outcome] : unaskedAnswers);
  }

  bool isOwed_ = false;
  bool isReady_ = false;
};

void runMainLoopFor(double milliseconds) {
  const Stopwatch stopwatch;
  runMainLoopUntil([&] { return stopwatch.milliseconds() >= milliseconds; });
}

void report(const std::string& when) {
  const Footprint now = Footprint::measure();
  fmt::print("  {:<12} {:7.2f} MiB resident, {:3} files, {:3} threads, {} web processes\n", when,
             now.residentMiB, now.files, now.threads, now.webProcesses);
}

void endure(App& app, const char* what, int count, const std::function<void()>& once) {
  fmt::print("{} {}\n", count, what);
  for (int done = 1; done <= count; ++done) {
    once();
    if (done != count / 10 && done != count) continue;
    runMainLoopFor(1000);  // for stragglers to finish, or to give themselves away
    report(fmt::format("after {}", done));
  }
  for (const auto& [outcome, times] : std::exchange(app.outcomes, {}))
    fmt::print("  {:5} {}\n", times, outcome);
}

constexpr double kMiB = 1 << 20;

/// Each answer ends a verification whose ticket request fails on every host, one after the other.
void measureOversizedAnswers(App& app, ServiceProcess& service) {
  QuorrinClient::shared().initialize(QuorrinConfigBuilder().appKey("endurance").prewarm(false).build());
  // So that the baseline holds what any first answer brings: the HTTPS module, TLS, the keys.
  service.set(Weather::fine);
  app.verify();
  app.waitForAnswer();
  runMainLoopFor(1000);
  const double baseline = Footprint::measure().residentMiB;
  fmt::print("answers beyond the limit of {:.0f} MiB, from {:.2f} MiB resident\n", kLargestAnswer / kMiB,
             baseline);

  for (const auto& [weather, what] : {std::pair{Weather::endlessAnswer, "an endless body"},
                                      {Weather::oversizedAnswer, "twice the limit"}}) {
    service.set(weather);
    Footprint::forgetPeak();
    app.verify();
    app.waitForAnswer();
    const double peak = Footprint::peakResidentMiB();
    runMainLoopFor(1000);
    fmt::print("  {:<16} peak {:7.2f} MiB ({:+.2f} MiB), then {:7.2f} MiB resident\n", what, peak,
               peak - baseline, Footprint::measure().residentMiB);
  }
  for (const auto& [outcome, times] : std::exchange(app.outcomes, {}))
    fmt::print("  {:5} {}\n", times, outcome);
}

QuorrinConfig impatientConfig() {
  const auto provider = [](const QuorrinTokenProvider::Completion& done) { done("fresh"); };
  return QuorrinConfigBuilder()
      .appKey("endurance")
      .timeout(250)
      .retryDelay(0)
      .enableOfflineMode(true)
      .serverTokenProvider(provider)
      .prewarm(false)
      .build();
}

int run() {
  ServiceProcess service;
  VirtualDisplay& display = VirtualDisplay::shared();
  const TemporaryFolder state;
  QuorrinHostOptions options = service.hostOptions();
  options.stateDirectory = state.path();
  setHostOptions(options);

  const auto app = std::make_shared<App>();
  std::mt19937 random(1);
  const auto below = [&](auto limit) { return random() % static_cast<unsigned>(limit); };

  QuorrinClient::shared().setDelegate(app);
  measureOversizedAnswers(*app, service);

  QuorrinClient::shared().initialize(impatientConfig());
  endure(*app, "invisible verifications", kVerifications, [&] {
    service.set(below(2) ? Weather::fine : static_cast<Weather>(below(Weather::interactive)));
    app->verify();
    if (below(5) == 0) {
      runMainLoopFor(static_cast<double>(below(3000)) / 1000);
      app->cancel();
    }
    app->waitForAnswer();
  });

  service.set(Weather::interactive);
  QuorrinClient::shared().initialize(QuorrinConfigBuilder().appKey("endurance").maskClosable(true).build());
  endure(*app, "dialogs", kDialogs, [&] {
    app->verify();
    if (below(4) == 0) {
      runMainLoopFor(static_cast<double>(below(100)));
      app->cancel();
    } else {
      app->waitForPage();
      display.click({10, 10});
    }
    app->waitForAnswer();
  });

  fmt::print("{} answers that nobody was owed\n", app->unaskedAnswers);
  return app->unaskedAnswers == 0 ? 0 : 1;
}

}  // namespace
}  // namespace quorrin

int main() { return quorrin::run(); }
