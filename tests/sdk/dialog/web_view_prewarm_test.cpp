/*
 * Checks how long a warmed web view is kept, what its page contains and on which thread it is
 * made. The fake runtime moves the time by hand, and the fake UI keeps each hidden page for
 * inspection.
 */
#include "sdk/dialog/web_view_prewarm.h"

#include <gmock/gmock.h>

#include "testing/fakes/fake_runtime.h"
#include "testing/fakes/fake_ui.h"

namespace quorrin {
namespace {

using testing::HasSubstr;

struct Prewarm : testing::Test {
  std::string pageFor(const std::optional<std::string>& host) {
    prewarm.warm(host);
    // Without the release the next warm() would keep the existing page, and back() would return
    // the old HTML.
    prewarm.release();
    return ui.hiddenPages.back()->loads.at(0).html;
  }

  FakeRuntime runtime;
  FakeUi ui;
  QuorrinWebViewPrewarm prewarm{runtime, ui};
};

TEST_F(Prewarm, KeepsOneWebViewForAMinuteFromWhenItWasMade) {
  pageFor("released-early.example");
  // The second view is made at 30 s and ends at 90 s. The timer of the released one, due at 60 s,
  // must not close it, and the call at 89 s changes the host without adding time.
  runtime.advance(30s);
  prewarm.warm("a.example");
  runtime.advance(59s);
  prewarm.warm("b.example");
  ASSERT_EQ(ui.hiddenPages.size(), 2U);
  EXPECT_TRUE(ui.hiddenPages[1]->isOpen);
  EXPECT_EQ(prewarm.lastHost(), "b.example");

  runtime.advance(1s);
  EXPECT_FALSE(ui.hiddenPages[1]->isOpen);
}

TEST_F(Prewarm, OnlyAHostNameGetsIntoTheScript) {
  EXPECT_THAT(pageFor("api.example:8443"), HasSubstr("fetch('https://api.example:8443/',{method:'HEAD'"));

  const std::string blank = pageFor(std::nullopt);
  EXPECT_THAT(blank, HasSubstr("<body></body>"));
  for (const std::string& host : {std::string(), std::string("a..b"), std::string("a/b"),
                                  std::string("a');b"), std::string(254, 'a')}) {
    EXPECT_EQ(pageFor(host), blank) << host;
  }
}

TEST_F(Prewarm, MovesToTheMainThreadAndDoesNothingWithoutADisplay) {
  ui.hasDisplay = false;
  runtime.background().post([&] {
    prewarm.warm("a.example");
    // Off the main thread the call only queues its work; even the host is not noted yet.
    EXPECT_FALSE(prewarm.lastHost());
  });
  runtime.settle();
  EXPECT_EQ(prewarm.lastHost(), "a.example");
  EXPECT_EQ(prewarm.webView(), nullptr);
}

}  // namespace
}  // namespace quorrin
