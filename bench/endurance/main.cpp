// Shows the most that the process holds while answers beyond the SDK's limit arrive, and what it keeps after.
// Then runs 2,000 verifications through faults and cancellations, and shows what the process holds after the
// first tenth and at the end. Then, for each way that a dialog can end, runs dialogs and shows what each
// keeps, beside dialogs of WebKitGTK alone that end at the same moments. Fails when a verification is not
// answered exactly once, or when a dialog leaves its window or its web view behind. `--help` tells how to
// run only the dialogs, more of them, or on a machine whose cores are kept busy.

#include <fmt/format.h>
#include <gtk/gtk.h>
#include <quorrin/linux.h>
#include <quorrin/quorrin.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "bench/endurance/bare_dialog.h"
#include "bench/endurance/busy_cores.h"
#include "bench/endurance/footprint.h"
#include "bench/endurance/service_process.h"
#include "bench/timing.h"
#include "testing/main_loop.h"
#include "testing/temporary_folder.h"
#include "testing/virtual_display.h"

namespace quorrin {
namespace {

constexpr int kVerifications = 2000;
/// For each way that a dialog ends, those before a footprint is taken.
constexpr int kWarmDialogs = 8;

struct Options {
  /// For each way that a dialog ends, those that a footprint is taken over.
  int dialogs = 60;
  bool dialogsOnly = false;
  /// Keeps every core but one busy while the dialogs run.
  bool busy = false;
};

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

  void dismiss() {
    if (isOwed_) end("dismissed");
    QuorrinClient::shared().dismiss();
  }

  void waitForAnswer() {
    if (!runMainLoopUntil([this] { return !isOwed_; })) throw std::runtime_error("never answered");
  }

  bool isReady() const { return isReady_; }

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

/// The windows and web views that dialogs put on screen, of the SDK's and of WebKitGTK alone, counted until
/// each is finalized.
class DialogObjects {
 public:
  /// Lives as long as the process, as the objects that it watches may.
  static DialogObjects& shared() {
    static auto& objects = *new DialogObjects;
    return objects;
  }

  int alive() const { return watched_ - finalized_; }

 private:
  DialogObjects() {
    // Its signals exist once its class does, which may be before GTK starts.
    g_type_class_ref(GTK_TYPE_WIDGET);
    g_signal_add_emission_hook(g_signal_lookup("hierarchy-changed", GTK_TYPE_WIDGET), 0, placed, this,
                               nullptr);
  }

  static gboolean placed(GSignalInvocationHint*, guint, const GValue* arguments, gpointer data) {
    auto& self = *static_cast<DialogObjects*>(data);
    auto* const widget = GTK_WIDGET(g_value_get_object(&arguments[0]));
    const GType webView = g_type_from_name("WebKitWebView");
    GtkWidget* const window = gtk_widget_get_toplevel(widget);
    if (webView && G_TYPE_CHECK_INSTANCE_TYPE(widget, webView) && GTK_IS_WINDOW(window) &&
        !g_object_get_data(G_OBJECT(widget), kWatched)) {
      self.watch(G_OBJECT(widget));
      self.watch(G_OBJECT(window));
    }
    return TRUE;
  }

  /// A weak reference is let go when the object is disposed, as a widget is when it is destroyed, however
  /// many others still hold it. Its data goes only when it is finalized.
  void watch(GObject* object) {
    ++watched_;
    g_object_set_data_full(object, kWatched, &finalized_,
                           [](gpointer finalized) { ++*static_cast<int*>(finalized); });
  }

  static constexpr const char* kWatched = "endurance-watched";
  int watched_ = 0;
  int finalized_ = 0;
};

/// How a dialog is brought to its end.
enum class End { cancel, dismiss, maskTap };

struct Way {
  const char* name;
  End end;
  /// When each dialog in turn ends: while it loads, at these shares of the time that its page takes to be
  /// ready, or, when there are none, these milliseconds after it is.
  std::vector<double> whileLoading;
  std::vector<double> afterReady = {0};
};

/// In milliseconds, how long the main loop plays before a footprint is taken: for stragglers to finish, or to
/// give themselves away. WebKit lets go of a view's process and connections some time after the view, and
/// later still on a busy machine, so the files and threads are then given time to stop changing.
constexpr double kSettling = 2000;
constexpr double kSettlingStep = 1000;
constexpr int kMostSettlingSteps = 30;

/// The dialogs of one side of the comparison.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual void open() = 0;
  virtual bool isReady() const = 0;
  /// Returns once the dialog has ended.
  virtual void end(End end) = 0;
};

class SdkDialogs final : public Dialogs {
 public:
  SdkDialogs(App& app, VirtualDisplay& display) : app_(app), display_(display) {}

  void open() override { app_.verify(); }
  bool isReady() const override { return app_.isReady(); }
  void end(End end) override {
    switch (end) {
      case End::cancel: app_.cancel(); break;
      case End::dismiss: app_.dismiss(); break;
      case End::maskTap: display_.click(kOnTheMask); break;
    }
    app_.waitForAnswer();
  }

 private:
  static constexpr VirtualDisplay::Point kOnTheMask{10, 10};

  App& app_;
  VirtualDisplay& display_;
};

class BareDialogs final : public Dialogs {
 public:
  BareDialogs(std::filesystem::path folder, std::string proxyUrl)
      : folder_(std::move(folder)), proxyUrl_(std::move(proxyUrl)) {}

  void open() override { dialog_.emplace(folder_, proxyUrl_); }
  bool isReady() const override { return dialog_->isReady(); }
  /// Without a mask, a tap ends nothing: the dialog ends as it would once ready.
  void end(End) override { dialog_.reset(); }

 private:
  std::filesystem::path folder_;
  std::string proxyUrl_;
  std::optional<BareDialog> dialog_;
};

/// In milliseconds, the middle of the times that dialogs took from their start to a page that is ready.
double timeToReady(Dialogs& dialogs) {
  std::vector<double> times;
  for (int done = 0; done < kWarmDialogs; ++done) {
    const Stopwatch stopwatch;
    dialogs.open();
    runMainLoopUntil([&] { return dialogs.isReady(); });
    times.push_back(stopwatch.milliseconds());
    dialogs.end(End::cancel);
  }
  std::ranges::sort(times);
  return times[times.size() / 2];
}

/// In milliseconds: from the dialog's start, or, when none, after its page is ready.
struct Moment {
  std::optional<double> fromStart;
  double afterReady = 0;
};

void runDialog(Dialogs& dialogs, End end, Moment at) {
  const Stopwatch stopwatch;
  dialogs.open();
  if (!at.fromStart) {
    runMainLoopUntil([&] { return dialogs.isReady(); });
    if (at.afterReady > 0) runMainLoopFor(at.afterReady);
  } else if (*at.fromStart > 0) {
    // A page that is ready sooner than usual is ended as it becomes so.
    runMainLoopUntil([&] { return stopwatch.milliseconds() >= *at.fromStart || dialogs.isReady(); });
  }
  dialogs.end(end);
}

Footprint settledFootprint() {
  runMainLoopFor(kSettling);
  Footprint now = Footprint::measure();
  for (int step = 0; step < kMostSettlingSteps; ++step) {
    runMainLoopFor(kSettlingStep);
    const Footprint then = std::exchange(now, Footprint::measure());
    if (now.files == then.files && now.threads == then.threads) break;
  }
  return now;
}

struct Growth {
  double residentKiB;
  double heapKiB;
  int files;
  int threads;
};

/// What each of `count` dialogs keeps, from after the first few until the last.
Growth growthOfDialogs(Dialogs& dialogs, const Way& way, double readyMilliseconds, int count) {
  std::size_t turn = 0;
  const auto next = [&] {
    const std::size_t at = turn++;
    runDialog(dialogs, way.end,
              way.whileLoading.empty()
                  ? Moment{.afterReady = way.afterReady[at % way.afterReady.size()]}
                  : Moment{.fromStart = way.whileLoading[at % way.whileLoading.size()] * readyMilliseconds});
  };
  for (int done = 0; done < kWarmDialogs; ++done) next();
  const Footprint before = settledFootprint();
  for (int done = 0; done < count; ++done) next();
  const Footprint after = settledFootprint();
  constexpr double kKiBInMiB = 1024;
  return {(after.residentMiB - before.residentMiB) * kKiBInMiB / count,
          (after.heapMiB - before.heapMiB) * kKiBInMiB / count, after.files - before.files,
          after.threads - before.threads};
}

/// Returns the windows and web views that the dialogs left behind.
int endureDialogs(App& app, VirtualDisplay& display, const std::filesystem::path& bareFolder,
                  const std::string& proxyUrl, const Options& options) {
  const std::vector<double> kSoonAfterReady = {0, 25, 50, 75, 100};
  const std::vector<Way> ways = {
      {"cancelled while loading", End::cancel, {0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 0.97}},
      {"cancelled 0-100 ms after ready", End::cancel, {}, kSoonAfterReady},
      {"dismissed while loading", End::dismiss, {0.25, 0.5, 0.75}},
      {"dismissed 0-100 ms after ready", End::dismiss, {}, kSoonAfterReady},
      {"closed by a tap on the mask", End::maskTap, {}, {0, 50, 100}},
  };
  const DialogObjects& objects = DialogObjects::shared();
  std::optional<BusyCores> busy;
  if (options.busy) busy.emplace();
  SdkDialogs sdk(app, display);
  const double sdkReady = timeToReady(sdk);
  BareDialogs bare(bareFolder, proxyUrl);
  const double bareReady = timeToReady(bare);

  fmt::print(
      "dialogs, {} for each way after {}: what each keeps, and what they all keep of files and threads\n",
      options.dialogs, kWarmDialogs);
  if (busy) fmt::print("  with {} cores kept busy\n", busy->count());
  fmt::print("  ready after {:.0f} ms; WebKitGTK alone, made and ended alike, after {:.0f} ms\n", sdkReady,
             bareReady);
  fmt::print("  {:<30} {:>9} {:>9} {:>6} {:>8}   {:>9} {:>9} {:>6} {:>8}\n", "", "resident", "heap", "files",
             "threads", "alone", "heap", "files", "threads");
  for (const Way& way : ways) {
    const Growth ours = growthOfDialogs(sdk, way, sdkReady, options.dialogs);
    const Growth theirs = growthOfDialogs(bare, way, bareReady, options.dialogs);
    fmt::print("  {:<30} {:+6.1f} KB {:+6.1f} KB {:+6} {:+8}   {:+6.1f} KB {:+6.1f} KB {:+6} {:+8}\n",
               way.name, ours.residentKiB, ours.heapKiB, ours.files, ours.threads, theirs.residentKiB,
               theirs.heapKiB, theirs.files, theirs.threads);
  }
  for (const auto& [outcome, times] : std::exchange(app.outcomes, {}))
    fmt::print("  {:5} {}\n", times, outcome);
  fmt::print("  {} windows and web views left behind\n", objects.alive());
  return objects.alive();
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

int run(const Options& options) {
  ServiceProcess service;
  VirtualDisplay& display = VirtualDisplay::shared();
  const TemporaryFolder state;
  QuorrinHostOptions hostOptions = service.hostOptions();
  hostOptions.stateDirectory = state.path();
  setHostOptions(hostOptions);

  const auto app = std::make_shared<App>();
  std::mt19937 random(1);
  const auto below = [&](auto limit) { return random() % static_cast<unsigned>(limit); };

  QuorrinClient::shared().setDelegate(app);
  if (!options.dialogsOnly) {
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
  }

  service.set(Weather::interactive);
  QuorrinClient::shared().initialize(QuorrinConfigBuilder().appKey("endurance").maskClosable(true).build());
  const int leftBehind = endureDialogs(*app, display, state.path() / "bare", hostOptions.proxy, options);

  fmt::print("{} answers that nobody was owed\n", app->unaskedAnswers);
  return app->unaskedAnswers == 0 && leftBehind == 0 ? 0 : 1;
}

}  // namespace
}  // namespace quorrin

int main(int argc, char** argv) {
  quorrin::Options options;
  CLI::App app("Shows what verifications and dialogs leave behind, beside WebKitGTK alone.",
               "quorrin-endurance");
  app.add_option("--dialogs", options.dialogs, "For each way that a dialog ends, how many are measured")
      ->check(CLI::PositiveNumber);
  app.add_flag("--dialogs-only", options.dialogsOnly, "Runs the dialogs alone, without the verifications");
  app.add_flag("--busy", options.busy, "Keeps every core but one busy while the dialogs run");
  CLI11_PARSE(app, argc, argv);
  // A long run shows each row as it comes, into a file too.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  return quorrin::run(options);
}
