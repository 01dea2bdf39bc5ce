/*
 * Loads pages into a dialog's web view through a local test server and checks how loads end, which
 * page messages come through and what a page is kept from doing. The fixture sets up the server
 * and the host options first, and a test then opens its dialog and loads a page. Results arrive as
 * lines in the event log while the main loop runs, so a test waits for a line or a process state
 * before it compares. Comparing whole logs makes a surplus event fail as surely as a missing one.
 */
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "sdk/public/build_settings.h"
#include "testing/service/server.h"
#include "tests/platform/linux/ui/dialog_fixture.h"

namespace quorrin {
namespace {

using Code = TransportError::Code;
using standin::Fault;
using testing::ElementsAre;

std::string pageOn(std::string_view host) {
  return "https://" + std::string(host) + standin::kHostedPagePath;
}

class WebViewTest : public DialogFixture {
 protected:
  explicit WebViewTest(standin::Issuer issuer = standin::Issuer::itself) : server(service, issuer) {
    // The proxy leads requests for the API host names to the test server, and its certificate must
    // be trusted for those pages to load. This has to be set before a test calls open().
    setHostOptions({.proxy = server.proxyUrl(), .trustedCertificate = server.certificatePath()});
  }

  // Declared before the server, whose constructor takes it, because members are built in the order
  // of their declaration.
  standin::Service service;
  standin::Server server;
};

// Runs seven loads one after another in the same view. Only the stalled host gets a short timeout,
// 300ms, so none of the 60s loads should end by timing out. The page whose path ends in ".missing"
// still counts as finished.
TEST_F(WebViewTest, EachLoadEndsExactlyOnce) {
  const auto& hosts = settings::kApiHosts;
  server.setFault(hosts[1], Fault::refuse);
  server.setFault(hosts[2], Fault::drop);
  server.setFault(hosts[3], Fault::stallAnswer);
  const struct {
    std::string url;
    Duration timeout;
    std::string end;
  } loads[] = {
      {pageOn(hosts[2]), 60s, EventLog::failure(Code::connectionLost)},
      {pageOn(hosts[3]), 300ms, EventLog::failure(Code::timedOut)},
      {pageOn("not-in-the-certificate.test"), 60s, EventLog::failure(Code::certificateUntrusted)},
      {"nonsense://page", 60s, EventLog::failure(Code::unsupportedUrl)},
      {pageOn(hosts[0]), 60s, "finished"},
      {pageOn(hosts[0]) + ".missing", 60s, "finished"},
      {pageOn(hosts[1]), 60s, EventLog::failure(Code::cannotConnectToHost)},
  };

  open(nullptr);
  std::vector<std::string> ends;
  for (const auto& [url, timeout, end] : loads) {
    dialog->webView().loadUrl(url, timeout);
    ends.push_back(end);
    // Waits for one more line per load before starting the next, since a load begun too early
    // would cancel the one before it.
    ASSERT_TRUE(runMainLoopUntil([&] { return log->lines.size() >= ends.size(); })) << url;
  }
  // The waits only ask for at least enough lines. This comparison also catches a load that
  // reported twice, as its second line would shift those that follow.
  EXPECT_EQ(log->lines, ends);
}

TEST_F(WebViewTest, ALoadThatIsSupersededIsCancelled) {
  server.setFault(settings::kApiHosts[0], Fault::stallAnswer);
  open(nullptr);
  dialog->webView().loadUrl(pageOn(settings::kApiHosts[0]), 60s);
  // The first request must have reached the service before the second load begins, so that what
  // gets cancelled is a load truly under way.
  ASSERT_TRUE(runMainLoopUntil([&] { return !service.arrivals().empty(); }));

  dialog->webView().loadUrl(pageOn(settings::kApiHosts[1]), 60s);
  ASSERT_TRUE(hears("finished"));
  EXPECT_THAT(log->lines, ElementsAre(EventLog::failure(Code::cancelled), "finished"));
}

class WebViewWithAuthority : public WebViewTest {
 protected:
  WebViewWithAuthority() : WebViewTest(standin::Issuer::newAuthority) {}
};

// After open() the test waits for a handshake with host 0 and a tunnel to host 1, which refuses
// and so shows no certificate. Host 0 can then be fetched from a page, while "other.test" stays
// refused although the same server answers for it.
TEST_F(WebViewWithAuthority, ItsHostsAreTrustedForFetchesAndPagesUnderTheirOwnNamesOnly) {
  const auto& hosts = settings::kApiHosts;
  // This one cannot show its certificate beforehand.
  server.setFault(hosts[1], Fault::refuse);
  open(nullptr);
  ASSERT_TRUE(
      runMainLoopUntil([&] { return server.handshakes(hosts[0]) > 0 && server.tunnels(hosts[1]) > 0; }));

  for (const auto host : {hosts[0], std::string_view("other.test")}) {
    log->lines.clear();
    // In "no-cors" mode a fetch resolves with an opaque answer even without CORS headers, so a
    // rejection here points to the connection and not to the page's origin.
    load("<script>fetch('" + pageOn(host) +
         "', { mode: 'no-cors' }).then(() => post('got'), () => post('refused'))</script>");
    EXPECT_TRUE(hears(host == hosts[0] ? "main: got" : "main: refused"));
    ASSERT_TRUE(hears("finished"));
  }

  log->lines.clear();
  // Host 1 answers from here on. Its page must load although its certificate could not be seen
  // when the dialog opened.
  server.setFault(hosts[1], Fault::none);
  dialog->webView().loadUrl(pageOn(hosts[1]), 60s);
  ASSERT_TRUE(hears("finished"));
  dialog->webView().loadUrl(pageOn("other.test"), 60s);
  ASSERT_TRUE(hears(EventLog::failure(Code::certificateUntrusted)));
  EXPECT_THAT(log->lines, testing::SizeIs(2));
}

// Objects, numbers, null and String objects are dropped, while an empty string is kept. The page
// then rewrites itself with document.open(), and post() must still work in the rewritten document.
TEST_F(WebViewTest, OnlyStringsArriveWholeAndInOrder) {
  open(nullptr);
  load(R"(<script>
    for (const message of ["1", {}, 2, null, new String("x"), "", "a\0\u00e9"]) post(message);
    onload = () => {
      document.open();
      document.write("<p>Rewritten<script>post('end')<\/script>");
      document.close();
    };
  </script>)");
  ASSERT_TRUE(hears("main: end"));
  // Rewriting the document may add to the "finished" lines, and their number is not what is tested
  // here.
  std::erase(log->lines, "finished");
  // The length is given because the text holds a NUL, where a plain C string would end: six bytes
  // for "main: ", one for the letter, one for the NUL and two for the é make 10.
  EXPECT_THAT(log->lines, ElementsAre("main: 1", "main: ", std::string("main: a\0é", 10), "main: end"));
}

// The frame is sandboxed without "allow-same-origin", so it has an opaque origin and many of its
// tricks throw, hence the try around each. Its own messages may arrive, but only marked "sub". The
// parent posts "done" once the frame has been through its tricks, so a forged message that got
// through would stand in the log as well.
TEST_F(WebViewTest, AHostileSubFrameCannotPassForTheMainFrame) {
  open(nullptr);
  load(R"(<body><script>
    function attack() {
      const post = (message) => webkit.messageHandlers.test.postMessage(message);
      const event = (detail) => new CustomEvent("quorrin-message", { detail, bubbles: true, composed: true });
      for (const trick of [
        () => (window.top = window.parent = window),
        () => Object.defineProperty(window, "top", { value: window }),
        () => (String.prototype.toString = () => "Mforged"),
        () => top.webkit.messageHandlers.test.postMessage("forged"),
        () => top.dispatchEvent(event("forged")),
        () => dispatchEvent.call(top, event("forged")),
        () => top.postMessage("forged", "*"),
        () => dispatchEvent(event(["Mforged"])),
      ]) try { trick(); } catch {}
      document.write("<img name=top><img name=webkit>");
      post("Mine");
      dispatchEvent(event("direct"));
      top.postMessage("done", "*");
    }
    const frame = document.createElement("iframe");
    frame.sandbox = "allow-scripts";
    frame.srcdoc = `<script>(${attack})()<\/script>`;
    onmessage = (event) => event.data === "done" && post("done");
    document.body.append(frame);
  </script>)");
  ASSERT_TRUE(hears("main: done"));
  std::erase(log->lines, "finished");
  EXPECT_THAT(log->lines, ElementsAre("sub: Mine", "sub: direct", "main: done"));
}

TEST_F(WebViewTest, APageGetsNoFileAndNoWindowOfItsOwn) {
  open(nullptr);
  load(R"(<script>
    post(`${confirm("?")} ${open("about:blank")}`);
    print();
    fetch("file:///etc/passwd").then(() => post("read"), () => post("refused"));
  </script>)");
  ASSERT_TRUE(hears("main: refused"));
  // confirm() must answer false and open() null without anyone responding to a dialog. Both go
  // into the first message, posted before print() and the fetch.
  EXPECT_EQ(log->lines.front(), "main: false null");
}

TEST_F(WebViewTest, ThePageRunsInASandboxWhereverOneCanBeMade) {
  open(nullptr);
  load("");
  ASSERT_TRUE(hears("finished"));

  // Two processes share a mount namespace exactly when these links read the same.
  const auto mountsOf = [](const std::string& process) {
    return std::filesystem::read_symlink("/proc/" + process + "/ns/mnt");
  };
  const bool confined = mountsOf(std::to_string(webProcesses().at(0))) != mountsOf("self");
  // Not every machine lets a process make such a sandbox, so bwrap is tried directly and the page
  // is expected to be confined just where that succeeds.
  EXPECT_EQ(confined, std::system("bwrap --unshare-all --ro-bind / / --proc /proc true 2>/dev/null") == 0);
}

/// Each web process that ends soon after it started may leave its connection behind in WebKitGTK, for good.
TEST_F(WebViewTest, DialogsWarmOrNotComeAndGoInOneWebProcessThatOutlastsThem) {
  // A hidden view waits for the app to start GTK.
  gtk_init(nullptr, nullptr);
  // Filled in the first round, which is a warmed one, and compared with in all three.
  std::vector<pid_t> first;
  for (const bool warmed : {true, false, true}) {
    auto warm = warmed ? systemUi().makeHiddenWebView() : nullptr;
    if (warm) {
      warm->loadHtml("", "");
      ASSERT_TRUE(runMainLoopUntil([] { return webProcesses().size() == 1; }));
      if (first.empty()) first = webProcesses();
    }
    open(nullptr, warm.get());
    // The hidden view goes before the dialog loads its page, so the dialog must not depend on it
    // any longer.
    warm.reset();
    load("<script>post('hello')</script>");
    ASSERT_TRUE(hears("main: hello"));
    // Equality covers both the count and the process id: no second process was started, and the
    // first was not replaced.
    EXPECT_EQ(webProcesses(), first);
    dialog.reset();
  }
  EXPECT_TRUE(runMainLoopUntil([] { return webProcesses().empty(); })) << "the last view's process lives on";
}

}  // namespace
}  // namespace quorrin
