/*
 * Checks which page the dialog loads and what is written into it. LocalPage installs a page and a
 * loader script in a temporary library folder, and its tests look at the HTML handed to the web
 * view. HostedPage turns local HTML off, and its tests look at the requested URL and at the move
 * from host to host. A test changes `setup` and the fakes first and calls present() afterwards,
 * because the page is put together from what is set by then. The configuration is read back out of
 * the loaded HTML, so those tests rely on the exact text around it.
 */
#include <filesystem>
#include <fstream>

#include "sdk/dialog/page_resources.h"
#include "testing/temporary_folder.h"
#include "tests/sdk/dialog/dialog_test.h"

namespace quorrin {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

// Holds both places that get filled: the loader's script element and the end of the head. The body
// is left open, so the expected results can be written as plain concatenations.
const std::string kPage = R"(<head><script src="quorrin-loader.js"></script></head><body>)";

void writeFile(const fs::path& file, const std::string& text) {
  // An output stream does not create missing folders; without this line the file would silently
  // not be written. Writing the same name again replaces the text, which tests use to swap the
  // page or the loader.
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// The constructor's body can use `folder` although it is declared last, since members are made
// before the body runs. A test may call install() again before present() to replace either file.
struct LocalPage : DialogTest {
  LocalPage() {
    host.folders.library = folder.path();
    install("quorrin.html", kPage);
    install("quorrin-loader.js", "load()");
  }

  void install(const char* name, const std::string& text) {
    writeFile(folder.path() / "Quorrin_Quorrin.bundle" / name, text);
  }

  // Gives the first load of the dialog; at() throws when nothing was loaded, so a page that never
  // came fails the test here.
  const std::string& html() const { return dialog().loads.at(0).html; }

  // Cuts out the text between the assignment and the end of its script element. The page must hold
  // the assignment, because a failed find() is not checked. With several copies the first one is
  // returned.
  std::string configText() const {
    const std::string start = "window.QuorrinInitConfig = ";
    const std::size_t from = html().find(start) + start.size();
    return html().substr(from, html().find(";\n</script>", from) - from);
  }

  Json config() const { return Json::parse(configText()); }

  TemporaryFolder folder;
};

struct HostedPage : DialogTest {
  HostedPage() { setup.config.useLocalHtml = false; }

  const std::vector<std::string> hosts = QuorrinConfig::defaultApiServers();
};

// The inserted texts hold the same markers that the filling looks for. If a piece were searched
// again after its insertion, the loader or the head's additions would appear twice.
TEST_F(LocalPage, InlinesEachPieceOnceEvenWhenItHoldsAMarker) {
  // Leaves out the closing script tag, which would end the element around a script. The style can
  // carry the whole of kPage, since a style element ends only at its own closing tag.
  const std::string markers = R"(</head><script src="quorrin-loader.js">)";
  install("quorrin-loader.js", "loader" + markers);
  setup.signedBundle = staticHosts.publish("b1", "js" + markers, "css" + kPage);
  setup.ticketId = kPage;
  present();

  // The order matters as well as the content: the configuration stands before the bundle's script,
  // so it is already assigned when that script runs.
  EXPECT_EQ(html(), "<head><script>\nloader" + markers + "\n</script>" +
                        "<script>\nwindow.QuorrinInitConfig = " + configText() + ";\n</script>\n" +
                        "<style>\ncss" + kPage + "\n</style>\n" + "<script>\njs" + markers +
                        "\n</script>\n</head><body>");
  EXPECT_EQ(config()["bundleInline"], true);
  EXPECT_EQ(dialog().loads[0].url, "https://" + QuorrinConfig::defaultStaticServers()[0]);
}

// Two copies of the page give two heads and two loader elements. configText() reads the first
// copy, and the comparison with `head + head` shows that the second got the same configuration.
TEST_F(LocalPage, EveryHeadAndEveryLoaderElementOfThePageIsFilled) {
  install("quorrin.html", kPage + kPage);
  setup.signedBundle = staticHosts.publish("b1");
  present();
  const std::string head =
      "<head><script>\nload()\n</script><script>\nwindow.QuorrinInitConfig = " + configText() +
      ";\n</script>\n<style>\nstyle of b1\n</style>\n" + "<script>\nscript of b1\n</script>\n</head><body>";
  EXPECT_EQ(html(), head + head);
}

// Closing tags count in any letter case, hence the mixed spelling of the samples. Such a bundle
// still passes as genuine, so its issue time is stored even though its text stays out of the page.
TEST_F(LocalPage, ABundleThatWouldEndItsElementIsAcceptedButNotInlined) {
  const std::pair<std::string, std::string> unsafe[] = {{"'</SCRIPT>'", "css"}, {"js", "/* </Style */"}};
  std::int64_t issuedAt = 0;
  for (const auto& [script, style] : unsafe) {
    ++issuedAt;
    // The issue time rises from 1 to 2, so the stored maximum has to move with each bundle; an
    // unchanged value would mean that the second one was turned down.
    setup.signedBundle = staticHosts.publish("unsafe" + std::to_string(issuedAt), script, style, issuedAt);
    present();
    // The page's own tags are in lower case, so a capital S after `</` could only have come from
    // the bundle.
    EXPECT_THAT(html(), Not(HasSubstr("</S")));
    EXPECT_FALSE(config().contains("bundleInline"));
    EXPECT_EQ(storage.defaults("io.quorrin.bundle").read("max_issued_at"), std::to_string(issuedAt));
  }
}

TEST_F(LocalPage, NoValueCanBreakTheConfigurationsElement) {
  // Besides the closing tag, `<!--` followed by `<script` matters: in that state an HTML parser no
  // longer ends the element at the next closing tag. The backslashes before `<` and `/` must be
  // escaped on their own, or they would pair up with the added escapes and the ticket would not
  // read back unchanged.
  setup.ticketId = R"(\</script><!--<script>\/)";
  present();
  EXPECT_THAT(configText(), Not(HasSubstr("<")));
  EXPECT_THAT(configText(), HasSubstr(R"(\u003c\/script>)"));
  EXPECT_EQ(config()["ticket"], setup.ticketId);
}

TEST_F(LocalPage, TheLeastConfigurationLeavesOutWhatIsUnknown) {
  setup.config.theme = "light";
  // Valid JSON, but a string and not an object, so `initInline` must be missing from the result.
  // The comparison below is exact, and one extra key would fail it.
  setup.initInline = "\"not an object\"";
  present();
  Json expected = Json::parse(R"({
      "ticket": "t1", "appKey": "app-key", "lang": "en", "theme": "light", "debug": false,
      "strings": {"loading": "Loading…", "retry": "Retry", "loadFailed": "Verification unavailable"},
      "nativeChrome": true, "layoutBridge": true, "nativeSdkVersion": "1.2.0",
      "enableOffline": false, "offlineFallback": false, "enableVoice": true})");
  expected["apiServers"] = QuorrinConfig::defaultApiServers();
  expected["staticServers"] = QuorrinConfig::defaultStaticServers();
  EXPECT_EQ(config(), expected);
}

TEST_F(LocalPage, TheConfigurationCarriesWhatIsKnown) {
  const auto hosts = QuorrinConfig::defaultApiServers();
  // The preferred host turns the list round without reordering it: starting at index 2 gives 2, 3,
  // 4, 5 and then 0, 1. The other hosts stay available for a later attempt.
  preferredHost.set(hosts[2]);
  bindTicket();
  setup.deviceId = "d1";
  setup.fingerprint = "f1";
  setup.initInline = R"({"type":"slider"})";
  // The surrounding blanks are dropped before the language is used, and the page's texts follow
  // the same language.
  setup.config.lang = " ar\n";
  setup.config.retryMax = 2;
  present();

  Json json = config();
  EXPECT_EQ(json["apiServers"], Json({hosts[2], hosts[3], hosts[4], hosts[5], hosts[0], hosts[1]}));
  EXPECT_EQ(json["deviceSign"], true);
  EXPECT_EQ(json["deviceId"], "d1");
  EXPECT_EQ(json["fingerprint"], "f1");
  EXPECT_EQ(json["initInline"]["type"], "slider");
  EXPECT_EQ(json["lang"], "ar");
  EXPECT_EQ(json["strings"]["retry"], "إعادة المحاولة");
  EXPECT_EQ(json["retryMax"], 2);
}

// The keychain needs a minute, yet the page is read after one second, so loading cannot have
// waited for it. The ticket is bound, but without an answer from the keychain `deviceSign` is left
// out; config() would throw if no page had loaded.
TEST_F(LocalPage, AStuckKeychainDoesNotKeepThePageFromLoading) {
  bindTicket();
  keychain.slowDown(runtime, 1min);
  identity.prewarm("another-app-key");
  present();
  runtime.advance(1s);
  EXPECT_FALSE(config().contains("deviceSign"));
}

TEST_F(LocalPage, AnUnreadableLoaderStaysALinkAndAnUnreadablePageGivesTheHostedOne) {
  // The byte 0xFF cannot occur in UTF-8, so the file exists but does not count as text.
  install("quorrin-loader.js", "\xff");
  present();
  EXPECT_THAT(html(), HasSubstr(R"(<script src="quorrin-loader.js"></script>)"));

  install("quorrin.html", "\xff");
  present();
  // A failing local page ends the dialog. That a second load follows here shows that the dialog
  // now treats its page as a hosted one and moves on to another host.
  dialog().failLoad();
  EXPECT_THAT(dialog().loads.at(1).url, HasSubstr("/sdk/native.html?"));
}

// Unlike the hosted page, the local one gets no second attempt: one load, one failure and then the
// dismissal.
TEST_F(LocalPage, AFailureEndsTheDialog) {
  present();
  dialog().failLoad(TransportError::Code::connectionLost, /*provisional=*/false);
  runtime.settle();
  EXPECT_THAT(heard(), ElementsAre("failed webview_error", "dismissed"));
  EXPECT_EQ(dialog().loads.size(), 1U);
}

TEST_F(LocalPage, ADialogThatEndsDuringTheDownloadLoadsNothing) {
  setup.signedBundle = staticHosts.publish("b1");
  // Replaces the handler that serves the published files, so the download is still pending when
  // the dialogs end.
  staticHosts.http.handler = [](const HttpRequest&) { return FakeHttp::Reply::stalledAnswering(); };
  present();
  // The first dialog ends by a call from the host, the second by the loss of its controller.
  // Neither may load a page later or leave a task behind, even after a minute.
  controller->dismissFromHost();
  present();
  controller.reset();
  runtime.advance(1min);

  for (const auto& each : ui.dialogs) EXPECT_THAT(each->loads, IsEmpty());
  EXPECT_FALSE(ui.hasOpenDialog());
  EXPECT_EQ(runtime.liveTasks(), 0U);
}

TEST_F(LocalPage, TheDebugLinesTellWhichPageLoadsAndWhy) {
  setup.config.debug = true;
  const std::string hosted = "[Quorrin] Loading remote URL: https://" + QuorrinConfig::defaultApiServers()[0];
  present();
  dialog().failLoad();
  runtime.settle();
  EXPECT_THAT(host.printed,
              ElementsAre("[Quorrin] bundle: legacy", "[Quorrin] Loading local HTML with inline loader",
                          "[Quorrin] WebView provisional error: The load failed"));

  // Only the page is removed; the loader stays in the bundle. A missing page alone is enough to
  // switch to the hosted one.
  fs::remove(folder.path() / "Quorrin_Quorrin.bundle" / "quorrin.html");
  setup.signedBundle = staticHosts.publish("b1");
  host.printed.clear();
  present();
  dialog().killWebProcess();
  runtime.settle();
  EXPECT_THAT(host.printed, ElementsAre("[Quorrin] bundle: b1",
                                        "[Quorrin] Local HTML file not found; loading the hosted page",
                                        StartsWith(hosted + "/sdk/native.html?ticket=t1&"),
                                        "[Quorrin] WebView content process terminated"));

  // A dialog dismissed during the download has chosen no page yet, so nothing may be printed, not
  // even once the minute is over.
  staticHosts.http.handler = [](const HttpRequest&) { return FakeHttp::Reply::stalledAnswering(); };
  setup.signedBundle = staticHosts.publish("b2", 2);
  host.printed.clear();
  present();
  controller->dismissFromHost();
  runtime.advance(1min);
  EXPECT_THAT(host.printed, IsEmpty());
}

TEST(Resources, TheFirstBundleInTheOrderOfTheLookupWins) {
  const TemporaryFolder root;
  const ResourceFolders folders{root.path() / "app", root.path() / "plugins", root.path() / "lib", "Core"};
  EXPECT_FALSE(readPageResources(folders));

  // The bundles are created from the last place searched to the first, so each new one must win
  // over all those before it. Each page holds its own path as text, which shows where it was read
  // from.
  for (const char* bundle : {"lib/Core_Core.bundle", "app/Core_Core.bundle", "lib/Quorrin.bundle",
                             "plugins/Quorrin.bundle", "app/Quorrin.bundle"}) {
    writeFile(root.path() / bundle / "quorrin.html", bundle);
    EXPECT_EQ(readPageResources(folders).value().html, bundle);
  }

  // With `app` as the current folder, an empty folder setting joined with a bundle's name would
  // find Core_Core.bundle by a relative path. Unset folders must therefore be skipped. The current
  // folder belongs to the whole process and is put back for the tests that follow.
  const fs::path before = fs::current_path();
  fs::current_path(folders.app);
  EXPECT_FALSE(readPageResources({.moduleName = "Core"}));
  fs::current_path(before);
}

TEST_F(HostedPage, GetsItsFactsInTheQuery) {
  setup.config.theme = "dark";
  setup.signedBundle = staticHosts.publish("b1");
  present();
  const std::string page = "https://" + hosts[0] + "/sdk/native.html";
  const std::string always = "&app_key=app-key&lang=en&theme=dark&api_server=https://" + hosts[0];
  EXPECT_EQ(dialog().loads.at(0).url, page + "?ticket=t1" + always);
  // The hosted page does not need the published bundle inlined, so no download is even attempted.
  EXPECT_THAT(staticHosts.http.attempts, IsEmpty());

  setup.config.debug = true;
  // Each of these characters would change the meaning of a query: `&` and `=` split it, `#` ends
  // it, and `+` may be read as a space. They arrive as %26, %3D, %23 and %2B.
  setup.ticketId = "a&b=c+d #";
  setup.deviceId = "d1";
  setup.fingerprint = "f1";
  present();
  EXPECT_EQ(dialog().loads.at(0).url,
            page + "?ticket=a%26b%3Dc%2Bd%20%23" + always + "&debug=1&device_id=d1&fp=f1");
}

TEST_F(HostedPage, TriesEveryHostInOrderAndThenFailsOnce) {
  // The preference for the fourth host is there to be ignored: the loop expects the hosts in their
  // default order, starting with the first.
  preferredHost.set(hosts[3]);
  present();
  for (const std::string& each : hosts) {
    // A cancelled load is not a failure of the host, so the address must stay the same. The
    // failure after it moves on to the next host, and the delegate hears nothing until the last
    // host has failed.
    dialog().failLoad(TransportError::Code::cancelled);
    EXPECT_THAT(dialog().loads.back().url, StartsWith("https://" + each + "/"));
    EXPECT_THAT(heard(), IsEmpty());
    dialog().failLoad();
    runtime.settle();
  }
  EXPECT_EQ(dialog().loads.size(), hosts.size());
  EXPECT_THAT(heard(), ElementsAre("failed webview_load_error", "dismissed"));
}

// A dead process is final even though further hosts are left: the count of loads stays at one.
TEST_F(HostedPage, IsNotReloadedWhenItsProcessDies) {
  present();
  dialog().killWebProcess();
  runtime.settle();
  EXPECT_THAT(heard(), ElementsAre("failed webview_load_error", "dismissed"));
  EXPECT_EQ(listener->error->message(), "Network unavailable");
  EXPECT_EQ(dialog().loads.size(), 1U);
}

}  // namespace
}  // namespace quorrin
