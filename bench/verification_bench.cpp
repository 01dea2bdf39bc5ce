#include <benchmark/benchmark.h>
#include <glib.h>
#include <quorrin/client.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/host_app.h"
#include "bench/timing.h"
#include "platform/http.h"
#include "platform/runtime.h"

namespace quorrin {
namespace {

/// An app that verifies, and waits for the answer in its main loop.
class App final : public QuorrinDelegate {
 public:
  static std::shared_ptr<App> start(bool nativeChallenge, bool prewarm = true) {
    hostApp().service.configure({.bits = 8, .nativeChallenge = nativeChallenge, .recording = false});
    auto app = std::make_shared<App>();
    QuorrinConfig config("bench");
    config.prewarm = prewarm;
    QuorrinClient::shared().initialize(config).setDelegate(app);
    return app;
  }

  bool verify() {
    passed_.reset();
    QuorrinClient::shared().verify();
    while (!passed_) g_main_context_iteration(nullptr, /*may_block=*/TRUE);
    return *passed_;
  }

  void captchaWithDidSucceedWith(const QuorrinResult&) override { passed_ = true; }
  void captchaWithDidFailWithError(const QuorrinError&) override { passed_ = false; }

 private:
  std::optional<bool> passed_;
};

/// Times each stretch that the main loop spends away from waiting for events.
class MainLoopWatch {
 public:
  MainLoopWatch() {
    current = this;
    g_main_context_set_poll_func(nullptr, [](GPollFD* descriptors, guint count, gint timeout) {
      current->longestHold_ = current->longestHold();
      const gint ready = g_poll(descriptors, count, timeout);
      current->away_ = {};
      return ready;
    });
  }

  ~MainLoopWatch() { g_main_context_set_poll_func(nullptr, nullptr); }

  double longestHold() const { return std::max(longestHold_, away_.milliseconds()); }

 private:
  static inline MainLoopWatch* current = nullptr;
  Stopwatch away_;
  double longestHold_ = 0;
};

/// This begins with the process's first, cold verification.
void MainLoopDuringVerifications(benchmark::State& state) {
  hostApp();
  const Stopwatch initializing;
  // With a display, the warm-up's hidden web view holds the main loop while WebKit starts. That is the
  // dialog's cost, not the verification's, and the dialog's benchmark shows it on its own.
  const auto app = App::start(/*nativeChallenge=*/true, /*prewarm=*/false);
  state.counters["initialize_ms"] = initializing.milliseconds();

  const MainLoopWatch watch;
  for ([[maybe_unused]] auto iteration : state) {
    if (!app->verify()) return state.SkipWithError("The verification failed");
  }
  state.counters["longest_hold_ms"] = watch.longestHold();
}

Task<double> timeTwoBareRoundTrips() {
  const Stopwatch travelling;
  for (int trip = 0; trip < 2; ++trip) {
    HttpRequest request{.method = "HEAD", .url = QuorrinConfig::apiServer() + "/"};
    Task<HttpResponse> exchange = systemHttp().send(std::move(request));
    co_await exchange;
  }
  co_return travelling.milliseconds();
}

/// Medians. The service's own work on the real requests counts against the verification, and so does the
/// third round trip of a native challenge.
void WarmVerificationAgainstBareRoundTrips(benchmark::State& state) {
  const auto app = App::start(/*nativeChallenge=*/state.range(0) != 0);
  app->verify();

  std::vector<double> verifications, roundTrips;
  for ([[maybe_unused]] auto iteration : state) {
    const Stopwatch verifying;
    if (!app->verify()) return state.SkipWithError("The verification failed");
    verifications.push_back(verifying.milliseconds());
    roundTrips.push_back(runInBackground(timeTwoBareRoundTrips()));
  }
  state.counters["verification_ms"] = median(verifications);
  state.counters["round_trips_ms"] = median(roundTrips);
  state.counters["above_ms"] = median(verifications) - median(roundTrips);
}

BENCHMARK(MainLoopDuringVerifications)->Iterations(300)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(WarmVerificationAgainstBareRoundTrips)
    ->ArgName("native_challenge")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(300)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorrin
