// Shows the most that the process holds while answers beyond the SDK's limit arrive, and what it keeps after.
// Then runs 2,000 verifications through faults and cancellations, and shows what the process holds after the
// first tenth and at the end. Then, for each way that a dialog can end, runs dialogs and shows what each
// keeps, beside dialogs of WebKitGTK alone that end at the same moments. Fails when a verification is not
// answered exactly once, or when a dialog leaves its window or its web view behind.

#include <fmt/format.h>
#include <gtk/gtk.h>
#include <quorrin/linux.h>
#include <quorrin/quorrin.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <vector>

#include "bench/endurance/bare_dialog.h"
#include "bench/endurance/footprint.h"
#include "bench/endurance/service_process.h"
#include "bench/timing.h"
#include "testing/main_loop.h"
#include "testing/temporary_folder.h"
#include "testing/virtual_display.h"

namespace quorrin {
namespace {

constexpr int kVerifications = 2000;
/// For each way that a dialog ends: those before a footprint is taken, and those that it is taken over.
constexpr int kWarmDialogs = 8;
constexpr int kDialogs = 60;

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
  /// When each dialog in turn ends, as shares of the time that its page takes to be ready. None: once it is.
  std::vector<double> moments;
};

/// In milliseconds, how long the main loop plays before a footprint is taken: for stragglers to finish, or to
/// give themselves away. WebKit lets go of a view's process and connections some time after the view.
constexpr double kSettling = 2000;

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

void runDialog(Dialogs& dialogs, End end, std::optional<double> atMilliseconds) {
  const Stopwatch stopwatch;
  dialogs.open();
  if (!atMilliseconds) {
    runMainLoopUntil([&] { return dialogs.isReady(); });
  } else if (*atMilliseconds > 0) {
    // A page that is ready sooner than usual is ended as it becomes so.
    runMainLoopUntil([&] { return stopwatch.milliseconds() >= *atMilliseconds || dialogs.isReady(); });
  }
  dialogs.end(end);
}

struct Growth {
  double residentKiB;
  double heapKiB;
  int files;
  int threads;
};

/// What each dialog keeps, from after the first few until the last.
Growth growthOfDialogs(Dialogs& dialogs, const Way& way, double readyMilliseconds) {
  int turn = 0;
  const auto next = [&] {
    const std::optional<double> at =
        way.moments.empty() ? std::nullopt
                            : std::optional(way.moments[turn++ % way.moments.size()] * readyMilliseconds);
    runDialog(dialogs, way.end, at);
  };
  for (int done = 0; done < kWarmDialogs; ++done) next();
  runMainLoopFor(kSettling);
  const Footprint before = Footprint::measure();
  for (int done = 0; done < kDialogs; ++done) next();
  runMainLoopFor(kSettling);
  const Footprint after = Footprint::measure();
  constexpr double kKiBInMiB = 1024;
  return {(after.residentMiB - before.residentMiB) * kKiBInMiB / kDialogs,
          (after.heapMiB - before.heapMiB) * kKiBInMiB / kDialogs, after.files - before.files,
          after.threads - before.threads};
}

/// Returns the windows and web views that the dialogs left behind.
int endureDialogs(App& app, VirtualDisplay& display, const std::filesystem::path& bareFolder,
                  const std::string& proxyUrl) {
  const std::vector<Way> ways = {
      {"cancelled while loading", End::cancel, {0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 0.97}},
      {"cancelled once ready", End::cancel, {}},
      {"dismissed while loading", End::dismiss, {0.25, 0.5, 0.75}},
      {"dismissed once ready", End::dismiss, {}},
      {"closed by a tap on the mask", End::maskTap, {}},
  };
  const DialogObjects& objects = DialogObjects::shared();
  SdkDialogs sdk(app, display);
  const double sdkReady = timeToReady(sdk);
  BareDialogs bare(bareFolder, proxyUrl);
  const double bareReady = timeToReady(bare);

  fmt::print(
      "dialogs, {} for each way after {}: what each keeps, and what they all keep of files and threads\n",
      kDialogs, kWarmDialogs);
  fmt::print("  ready after {:.0f} ms; WebKitGTK alone, made and ended alike, after {:.0f} ms\n", sdkReady,
             bareReady);
  fmt::print("  {:<28} {:>9} {:>9} {:>6} {:>8}   {:>9} {:>9} {:>6} {:>8}\n", "", "resident", "heap", "files",
             "threads", "alone", "heap", "files", "threads");
  for (const Way& way : ways) {
    const Growth ours = growthOfDialogs(sdk, way, sdkReady);
    const Growth theirs = growthOfDialogs(bare, way, bareReady);
    fmt::print("  {:<28} {:+6.1f} KB {:+6.1f} KB {:+6} {:+8}   {:+6.1f} KB {:+6.1f} KB {:+6} {:+8}\n",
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
  const int leftBehind = endureDialogs(*app, display, state.path() / "bare", options.proxy);

  fmt::print("{} answers that nobody was owed\n", app->unaskedAnswers);
  return app->unaskedAnswers == 0 && leftBehind == 0 ? 0 : 1;
}

}  // namespace
}  // namespace quorrin

int main() { return quorrin::run(); }
