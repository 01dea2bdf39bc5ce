#include <optional>

#include "tests/platform/linux/ui/dialog_fixture.h"

namespace quorrin {
namespace {

using testing::ElementsAre;

// A process's first dialog opens only once the web engine has been loaded beside it.
using DeferredWindowTest = DialogFixture;

TEST_F(DeferredWindowTest, ItAsksToCloseWhenTheAppsWindowGoesBeforeItCouldOpen) {
  std::optional<AppWindow> app(std::in_place);
  open(app->window());
  load("<script>post('loaded')</script>");
  app.reset();
  const auto first = std::exchange(log, nullptr);
  const auto firstDialog = std::move(dialog);

  // By the time another dialog has shown a page, the first has had every chance to open.
  open(nullptr);
  load("");
  ASSERT_TRUE(hears("finished"));
  EXPECT_THAT(first->lines, ElementsAre("close"));
  EXPECT_FALSE(first->appeared);
}

}  // namespace
}  // namespace quorrin
